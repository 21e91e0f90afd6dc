#pragma once
// A program's name and arguments as exec and posix_spawn take them: the texts, kept as long as
// this lives, and their pointers, ended by a null one.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class ProgramArguments {
public:
    ProgramArguments(const QString& program, const QStringList& arguments) {
        texts_.push_back(program.toLocal8Bit());
        for (const QString& argument : arguments)
            texts_.push_back(argument.toLocal8Bit());
        for (QByteArray& text : texts_)
            pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    const char* program() const { return pointers_.front(); }
    char* const* argv() const { return pointers_.data(); }

private:
    std::vector<QByteArray> texts_;
    std::vector<char*> pointers_;
};
