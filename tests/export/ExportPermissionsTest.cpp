// The files an export makes for the user carry the permissions the user's umask gives a new file,
// whatever format wrote them, the web page and the SubRip captions included; the work files in
// the private temporary folder do not leak their owner-only mode into them.
#include "core/URUtils.h"
#include "objects/URProjectCaptions.h"
#include "tests/export/ExportTestProject.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/audio/AudioFixtures.h"

#include <sys/stat.h>

namespace {

// A umask for the life of the scope: one that neither the private mode (0600) nor the common
// default (0644) matches.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : FSaved(::umask(mask)) {}
    ~UmaskScope() { ::umask(FSaved); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t FSaved;
};

mode_t ModeOf(const QString& file) {
    struct stat info {};
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class ExportPermissions : public exporttest::ExportProject {};

TEST_F(ExportPermissions, EveryExportedFileGetsTheModeTheUmaskGives) {
    const UmaskScope mask(027);
    const struct {
        int Format;
        const char* Ext;
        const char* Encoder;
    } cases[] = {
        {6, ".gif", "gif"},       {7, ".webp", "libwebp"},    {1, ".mp4", "libx264"},
        {9, ".wav", "pcm_s16le"}, {10, ".mp3", "libmp3lame"}, {8, ".m4a", "aac"},
        {5, ".wmv", "wmv2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ext);
        if (!fixtures::hasEncoder(c.Encoder))
            continue;
        project_->ExportOptions().Format = c.Format;
        ExportExpectingFile();
        EXPECT_EQ(ModeOf(Delivered(c.Ext)), 0640u) << std::oct << ModeOf(Delivered(c.Ext));
    }

    // The page and its video.
    project_->ExportOptions().Format = 1;
    project_->ExportOptions().Html = true;
    const QString saved = TemplatesFolder;
    TemplatesFolder = QString::fromUtf8(kTestsSourceDir) + "/../Depot/Templates/";
    ExportExpectingFile();
    TemplatesFolder = saved;
    EXPECT_EQ(ModeOf(Delivered(".html")), 0640u) << std::oct << ModeOf(Delivered(".html"));
    EXPECT_EQ(ModeOf(Delivered(".mp4")), 0640u);

    // The captions.
    const QString captions = dir_.filePath("out/captions.srt");
    ExportProjectCaptions(*project_, captions);
    EXPECT_EQ(ModeOf(captions), 0640u) << std::oct << ModeOf(captions);
}

} // namespace
