// The thread that writes recovery copies: a copy's pieces come out in the order handed over,
// and only once the copy is whole does it replace the old one; a copy given up or failing
// leaves the old one as it was.
#include "editor/URCopyWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

namespace {

class CopyWriter : public testing::Test {
protected:
    void SetUp() override {
        QFile old(path_);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old copy");
    }
    QByteArray Contents() const {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files); }
    // Hands `bytes` over, again until the queue is free; checks what comes back.
    void Hand(const std::shared_ptr<TRCopyWriter::TCopy>& copy, QByteArray bytes,
              TRCopyWriter::TDone done = {}) {
        while (!writer_.Hand(copy, bytes, done))
            std::this_thread::yield();
        EXPECT_TRUE(bytes.isEmpty()) << "the buffer given back is empty";
    }
    // Hands the copy's end over and waits for the writing thread's answer.
    std::optional<QString> Finish(const std::shared_ptr<TRCopyWriter::TCopy>& copy,
                                  QByteArray last) {
        {
            const std::lock_guard lock(mutex_);
            error_.reset();
        }
        Hand(copy, std::move(last), [this](const QString& error) {
            const std::lock_guard lock(mutex_);
            error_ = error;
        });
        std::optional<QString> error;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::lock_guard lock(mutex_);
                error = error_;
                return error.has_value();
            },
            10000));
        return error;
    }

    QTemporaryDir dir_;
    QString path_ = dir_.filePath("project.xml");
    std::mutex mutex_;
    std::optional<QString> error_;
    TRCopyWriter writer_;
};

TEST_F(CopyWriter, PiecesReplaceTheOldCopyInOrderOnceWhole) {
    const auto copy = writer_.Begin(path_);
    for (const char* piece : {"<Project>", "<Objects/>"})
        Hand(copy, piece);
    // The writing thread has the pieces in hand: the old copy stays until the end comes.
    EXPECT_EQ(Contents(), "old copy");
    EXPECT_EQ(Finish(copy, "</Project>"), QString());
    EXPECT_EQ(Contents(), "<Project><Objects/></Project>");
    EXPECT_EQ(Files(), QStringList{"project.xml"}) << "no file of the copy is left beside it";

    // The buffers written come back for later pieces, empty.
    const auto next = writer_.Begin(path_);
    for (int i = 0; i < 4; ++i)
        Hand(next, QByteArray(100000, 'a' + i));
    EXPECT_EQ(Finish(next, ""), QString());
    EXPECT_EQ(Contents().size(), 400000);
    EXPECT_EQ(Contents().count('d'), 100000);
}

TEST_F(CopyWriter, ACopyGivenUpOrFailingKeepsTheOldOne) {
    const auto abandoned = writer_.Begin(path_);
    Hand(abandoned, "half a copy");
    writer_.Abandon(abandoned);
    // The next copy follows the one given up, whose file is gone by then.
    const struct {
        const char* name;
        QString path;
        bool fails;
    } cases[] = {
        {"no folder", QString(), true},
        {"a folder that is not there", dir_.filePath("gone/project.xml"), true},
        {"the copy after one given up", path_, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy = writer_.Begin(c.path);
        const std::optional<QString> error = Finish(copy, "new copy");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->isEmpty(), !c.fails) << error->toStdString();
        EXPECT_EQ(Contents(), c.fails ? "old copy" : "new copy");
        EXPECT_EQ(Files(), QStringList{"project.xml"});
    }
    EXPECT_EQ(Finish(writer_.Begin({}), ""), QStringLiteral("the project has no folder"));
}

} // namespace
