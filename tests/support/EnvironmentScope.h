#pragma once
// Sets an environment variable for the life of the scope and puts back what was there at its
// end: the old value, or no variable at all when there was none.

#include <QByteArray>
#include <QtGlobal>

class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const QByteArray& value)
        : FName(name), FSaved(qgetenv(name)), FWasSet(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~EnvironmentScope() {
        if (FWasSet)
            qputenv(FName, FSaved);
        else
            qunsetenv(FName);
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    const char* FName;
    QByteArray FSaved;
    bool FWasSet;
};
