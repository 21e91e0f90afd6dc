// A Drive listing of n nested folders (pages of 1,000 from an HTTPS server on 127.0.0.1) read and
// built into the item tree: the time per folder should not grow with the folders (compare
// 10,000 with 100,000).
#include "export/URCloudEndpoints.h"
#include "export/URCloudGoogleDrive.h"
#include "tests/export/DriveQueries.h"
#include "tests/support/net/TlsTestServer.h"

#include <benchmark/benchmark.h>

namespace {

const QByteArray RootQuery = DriveRootQuery;
const QByteArray ListQuery = DriveListQuery;
constexpr int PageSize = 1000;

// Folder i lies in folder i - 1, folder 0 in the program's root folder "R".
QByteArray Page(int first, int count, int total) {
    QByteArray files;
    for (int i = first; i < first + count; ++i) {
        const QByteArray parent = i == 0 ? QByteArray("R") : "f" + QByteArray::number(i - 1);
        files += R"({"id":"f)" + QByteArray::number(i) +
                 R"(","name":"n","mimeType":"application/vnd.google-apps.folder","parents":[")" +
                 parent + R"("]},)";
    }
    files.chop(1);
    const QByteArray next = first + count < total
                                ? R"("nextPageToken":")" + QByteArray::number(first + count) + "\","
                                : QByteArray();
    return "{" + next + R"("files":[)" + files + "]}";
}

void BM_DriveListingNested(benchmark::State& state) {
    const int total = int(state.range(0));
    TlsTestServer server;
    server.route("GET", RootQuery, {200, R"({"files":[{"id":"R","name":"Tavrin"}]})", {}});
    for (int first = 0; first < total; first += PageSize)
        server.route("GET",
                     first == 0 ? ListQuery : ListQuery + "&pageToken=" + QByteArray::number(first),
                     {200, Page(first, std::min(PageSize, total - first), total), {}});
    SetCloudBaseAddress(TRCloudEndpoint::GoogleApi, server.base());
    TRGoogleDrive drive;
    drive.SetCertificateAuthorities(server.caFile());
    drive.SetToken_Access("tok");
    drive.Now = [] { return qint64(0); };
    drive.ValidUntil = 3600;
    for (auto _ : state) {
        drive.GetDriveInfo();
        benchmark::DoNotOptimize(drive.GDrive()->Count());
    }
    SetCloudBaseAddress(TRCloudEndpoint::GoogleApi, {});
    // The program's root folder holds the first folder, and every folder the next one.
    int depth = 0;
    for (const TRCloudItems* level = drive.GDrive(); level && level->Count() > 0;
         level = level->Items(0)->Folder())
        ++depth;
    if (depth != total)
        state.SkipWithError("the tree does not nest every folder listed");
    state.counters["depth"] = depth;
    state.SetItemsProcessed(state.iterations() * total);
    state.SetLabel("folders/s");
}
BENCHMARK(BM_DriveListingNested)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
