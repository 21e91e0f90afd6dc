// The end of the session never loses work: SIGTERM to a running editor leaves every modified
// project written into its own folder (which the next start recovers), removes the folder of a
// project with nothing unsaved (nothing to recover) and the program ends at once, with the
// breadcrumb that tells the next start how it ended.

#include "core/URSettings.h"
#include "tests/support/ProgramEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString ProjectXml(const QString& folder) {
    QFile file(QDir(folder).filePath("project.xml"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(EditorSessionEnd, TerminateWritesEveryModifiedProjectIntoItsFolderAndEnds) {
    QTemporaryDir scratch;
    const QTemporaryDir home;
    QProcess editor;
    editor.setProcessEnvironment(OwnProgramEnvironment(home.path()));
    editor.start(SESSION_END_PROBE, {scratch.path()});
    ASSERT_TRUE(editor.waitForStarted(10000));
    QStringList folders;
    while (!folders.contains("ready") && editor.waitForReadyRead(30000))
        while (editor.canReadLine())
            folders << QString::fromLocal8Bit(editor.readLine()).trimmed();
    ASSERT_EQ(folders.size(), 4) << folders.join(", ").toStdString();
    folders.removeLast();
    const QString unchanged = folders.takeLast();
    ASSERT_TRUE(QFileInfo(unchanged).isDir()) << unchanged.toStdString();
    QStringList written;
    for (const QString& folder : folders)
        written << ProjectXml(folder);

    editor.terminate();
    ASSERT_TRUE(editor.waitForFinished(30000));
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0);
    for (int i = 0; i < folders.size(); ++i) {
        const QString now = ProjectXml(folders[i]);
        EXPECT_NE(now, written[i]) << folders[i].toStdString();
        EXPECT_TRUE(now.contains("7000")) << now.toStdString();
    }
    // Nothing of it was unsaved: the next start finds nothing to recover.
    EXPECT_FALSE(QFileInfo::exists(unchanged)) << unchanged.toStdString();

    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath("config")));
    TSettingsRecord settings;
    const bool loaded = LoadSettings(settings);
    qputenv("XDG_CONFIG_HOME", configHome);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(settings.LastStep.text().startsWith("EndSession:"))
        << settings.LastStep.text().toStdString();
}

} // namespace
