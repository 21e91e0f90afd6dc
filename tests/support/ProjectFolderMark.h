#pragma once
// The mark the program gives each project folder it makes (an extended attribute of the user's):
// a test that lays out by hand the folder a killed run left gives it the same, as that run would
// have.

#include <QFile>
#include <QString>
#include <sys/xattr.h>

inline bool MarkAsMadeByARun(const QString& folder) {
    return ::setxattr(QFile::encodeName(folder).constData(), "user.tavrin.project-folder", "1", 1,
                      0) == 0;
}
