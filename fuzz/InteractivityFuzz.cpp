// Any bytes as a project description, exported as the web page's interactivity data: whatever
// the click areas and video actions say, the data is the inside of one JSON object and holds no
// character that could end the page's script ("<", ">", "&").
#include "fuzz/ProjectInput.h"
#include "objects/URHTMLInteractivity.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<TRProject> project = fuzz::OpenProjectXml(data, size);
    if (!project)
        return 0;
    const platform::render::Matrix3x2 toPage{0.5f, 0, 0, 0.5f, 320, 180};
    const QByteArray page =
        GetHTMLDataInteractivity(*project, 0, std::max(project->GetMaxMediaTime(), 1), toPage);
    if (page.contains('<') || page.contains('>') || page.contains('&'))
        std::abort();
    if (!page.isEmpty() && !QJsonDocument::fromJson('{' + page + '}').isObject())
        std::abort();
    return 0;
}
