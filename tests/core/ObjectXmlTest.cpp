// The object element and the project description read from damaged text: a clear error or sane
// values, never a crash. Also the properties clipboard.

#include "EncodedText.h"
#include "ObjectXmlFixture.h"
#include "SaveTestProject.h"
#include "core/URPropProjectSize.h"
#include "core/URTempFolders.h"
#include "core/URXmlStream.h"
#include "core/URXmlValues.h"
#include "graphics/URPropShadow.h"
#include "platform/system/SystemInfo.h"
#include "tests/support/BoundedRun.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace {

struct DamagedCase {
    const char* name;
    const char* xml;
    const char* error; // empty: opens
    std::function<void(TRProject&)> check;
};

const QString NotValid = "The file is not a valid Tavrin project.";

TEST_F(ObjectXmlTest, DamagedDescriptionsOpenWithAnErrorOrSaneValues) {
    const auto oneObject = [](TRProject& p) { ASSERT_EQ(p.Objects().size(), 1u); };
    const DamagedCase cases[] = {
        {"empty file", "", "The file is not a valid Tavrin project.", nullptr},
        {"cut short", "<Project><Objects><Object Type=\"2\">", "The file", nullptr},
        {"cut short after whole objects",
         "<Project><Objects><Object Type='2'/><Object Type='3'/></Objects>", "The file", nullptr},
        {"damage between whole objects",
         "<Project><Objects><Object Type='2'/><Object Type='3'></Objects></Project>", "The file",
         nullptr},
        {"damage after the objects",
         "<Project><Objects><Object Type='2'/></Objects><Export></Project>", "The file", nullptr},
        {"other root", "<Projects/>", "The file", nullptr},
        {"bare root", "<Project/>", "",
         [](TRProject& p) {
             EXPECT_TRUE(p.Objects().empty());
             EXPECT_EQ(p.InterfaceOptions.DateCreated, TodayDayNumber());
         }},
        {"objects without a usable type beside one with",
         "<Project><Objects><Object/><Object Type='x'/><Object Type='99'/><Object Type='1'/>"
         "<Object Type='2' Name='kept'/></Objects></Project>",
         "",
         [&](TRProject& p) {
             oneObject(p);
             EXPECT_EQ(p.Objects()[0]->ObjectName(), "kept");
         }},
        {"object without anything", "<Project><Objects><Object Type='2'/></Objects></Project>", "",
         [&](TRProject& p) {
             oneObject(p);
             const TRObject& o = *p.Objects()[0];
             ASSERT_EQ(o.Transformations().size(), 1u);
             EXPECT_EQ(o.Transformations()[0].Time, 0);
             EXPECT_GT(o.TimeEnd(), o.TimeStart());
         }},
        {"keyframes between the object's other parts",
         "<Project><Objects><Object Type='2' Name='a'><Transitions/><Transformations>"
         "<Transformation Time='0'/><Transformation Time='400' Ease='2'/></Transformations>"
         "<Audio/></Object><Object Type='2' Name='b'/></Objects></Project>",
         "",
         [](TRProject& p) {
             ASSERT_EQ(p.Objects().size(), 2u);
             const TRObject& a = *p.Objects()[0];
             EXPECT_EQ(a.ObjectName(), "a");
             ASSERT_EQ(a.Transformations().size(), 2u);
             EXPECT_EQ(a.Transformations()[1].Time, 400);
             EXPECT_EQ(a.Transformations()[1].Ease, 2);
             EXPECT_EQ(p.Objects()[1]->ObjectName(), "b");
             EXPECT_EQ(p.Objects()[1]->Transformations().size(), 1u);
         }},
        {"negative and reversed times",
         "<Project><Objects><Object Type='2' TimeStart='-500' TimeEnd='-900' Track='-3' "
         "MediaStart='-5' MediaEnd='-9'><Transformations><Transformation Time='3000' "
         "Duration='-4'/><Transformation Time='700'/></Transformations></Object></Objects>"
         "</Project>",
         "",
         [&](TRProject& p) {
             oneObject(p);
             const TRObject& o = *p.Objects()[0];
             EXPECT_GE(o.TimeStart(), 0);
             EXPECT_GT(o.TimeEnd(), o.TimeStart());
             EXPECT_GE(o.Track(), 0);
             EXPECT_GE(o.MediaEnd(), o.MediaStart());
             ASSERT_EQ(o.Transformations().size(), 2u);
             EXPECT_EQ(o.Transformations()[0].Time, 0);
             EXPECT_EQ(o.Transformations()[1].Time, 3000);
             EXPECT_GE(o.Transformations()[1].AnimateDuration, 0);
         }},
        {"numbers out of range and of the wrong type",
         "<Project><Objects><Object Type='2' TimeStart='99999999999' Track='1.5' "
         "Marker='maybe' Name=''/></Objects></Project>",
         "",
         [&](TRProject& p) {
             oneObject(p);
             EXPECT_EQ(p.Objects()[0]->TimeStart(), 0);
             EXPECT_FALSE(p.Objects()[0]->Marker());
         }},
        {"media name with a folder",
         "<Project><Objects><Object Type='4' MediaName='../../etc/passwd'/></Objects></Project>",
         "The file", nullptr},
        {"absolute cursor name",
         "<Project><Objects><Object Type='5' CursorName='/tmp/c.tcf'/></Objects></Project>",
         "The file", nullptr},
        {"audio name with a backslash",
         "<Project><Objects><Object Type='4' AudioName='a\\b.m4a'/></Objects></Project>",
         "The file", nullptr},
        {"speeds and view values out of range",
         "<Project><Export MediaSpeed='5' ReversedSpeed='90000'/><Interface DesignScale='-4' "
         "Timeline_PixelPS='0' Timeline_TrackHeight='-2'/></Project>",
         "",
         [](TRProject& p) {
             EXPECT_EQ(p.ExportOptions().MediaSpeed, 250);
             EXPECT_EQ(p.ExportOptions().ReversedSpeed, 4000);
             EXPECT_FLOAT_EQ(p.InterfaceOptions.DesignScale, 1.0f);
             EXPECT_GE(p.InterfaceOptions.Timeline_PixelPS, 1);
             EXPECT_GE(p.InterfaceOptions.Timeline_TrackHeight, 1);
         }},
        {"view times past what a description keeps, or before the start",
         "<Project><Interface Timeline_PlayHead='2147483647' Timeline_StartTime='-2147483648'/>"
         "</Project>",
         "",
         [](TRProject& p) {
             EXPECT_EQ(p.InterfaceOptions.Timeline_PlayHead, MaxStoredTimeMs);
             EXPECT_EQ(p.InterfaceOptions.Timeline_StartTime, 0);
         }},
        {"view start time past what a description keeps",
         "<Project><Interface Timeline_StartTime='2147483647'/></Project>", "",
         [](TRProject& p) { EXPECT_EQ(p.InterfaceOptions.Timeline_StartTime, MaxStoredTimeMs); }},
        {"older attributes",
         "<Project><Export VideoSpeed='250'/><Interface Timeline_PixelPF='3'/></Project>", "",
         [](TRProject& p) {
             EXPECT_EQ(p.ExportOptions().MediaSpeed, 2500);
             EXPECT_EQ(p.InterfaceOptions.Timeline_PixelPS, 90);
         }},
        {"reversed pitch missing keeps it", "<Project><Export AudioPitch='false'/></Project>", "",
         [](TRProject& p) {
             EXPECT_FALSE(p.ExportOptions().AudioPitch);
             EXPECT_TRUE(p.ExportOptions().AudioPitchReversed);
         }},
        {"older attributes beyond their range",
         "<Project><Export VideoSpeed='1.5'/><Interface Timeline_PixelPF='12'/></Project>", "",
         [](TRProject& p) {
             EXPECT_EQ(p.ExportOptions().MediaSpeed, 250);
             EXPECT_EQ(p.InterfaceOptions.Timeline_PixelPS, 120);
         }},
        {"comma separator", "<Project Decimal=','><Interface DesignScale='0,5'/></Project>", "",
         [](TRProject& p) { EXPECT_FLOAT_EQ(p.InterfaceOptions.DesignScale, 0.5f); }},
        {"no separator reads points", "<Project><Export AudioVolume='0.25'/></Project>", "",
         [](TRProject& p) { EXPECT_FLOAT_EQ(p.ExportOptions().AudioVolume, 0.25f); }},
        {"not a number", "<Project><Export AudioVolume='nan' AudioLoudness='1e999'/></Project>", "",
         [](TRProject& p) {
             EXPECT_FLOAT_EQ(p.ExportOptions().AudioVolume, 1.0f);
             EXPECT_TRUE(std::isfinite(p.ExportOptions().AudioLoudness));
         }},
        {"times at the integer limits",
         "<Project><Objects><Object Type='2' Id='2147483647' TimeStart='2147483647' "
         "TimeEnd='2147483647' MediaOffset='2147483647' MediaStart='2147483647' "
         "MediaEnd='-2147483648'><Transformations><Transformation Time='0'/><Transformation "
         "Time='2147483647' Duration='2147483647'/></Transformations></Object><Object Type='2' "
         "Id='2147483647' TimeStart='-2147483648' TimeEnd='2147483647'/></Objects>"
         "</Project>",
         "",
         [](TRProject& p) {
             ASSERT_EQ(p.Objects().size(), 2u);
             for (const auto& o : p.Objects()) {
                 EXPECT_GT(o->TimeEnd(), o->TimeStart());
                 EXPECT_LE(o->TimeEnd(), MaxStoredTimeMs + o->GetMinDuration());
                 EXPECT_GE(o->MediaEnd(), o->MediaStart());
                 for (const TRTransformation& keyframe : o->Transformations())
                     EXPECT_LE(std::int64_t(keyframe.Time) + keyframe.AnimateDuration,
                               std::int64_t(INT32_MAX));
             }
             // A new object after the largest id keeps the integer in range.
             EXPECT_EQ(p.GetNextId(otShape), INT32_MAX);
         }},
        // 3.5e38 is a finite double but beyond the largest float (3.4028e38): it is refused
        // like any damaged number instead of becoming infinity.
        {"numbers beyond the float range",
         "<Project><Export AudioLoudness='3.5e38' AudioVolume='-3.5e38'/>"
         "<Interface DesignScale='1e300'/></Project>",
         "",
         [](TRProject& p) {
             EXPECT_FLOAT_EQ(p.ExportOptions().AudioLoudness, DefaultExportOptions().AudioLoudness);
             EXPECT_FLOAT_EQ(p.ExportOptions().AudioVolume, 1.0f);
             EXPECT_FLOAT_EQ(p.InterfaceOptions.DesignScale, 1.0f);
         }},
        {"largest float is still a number", "<Project><Export AudioLoudness='-3.4e38'/></Project>",
         "", [](TRProject& p) { EXPECT_FLOAT_EQ(p.ExportOptions().AudioLoudness, -3.4e38f); }},
        {"export settings no export can use",
         "<Project><Export FramePS='0' FramePSGIF='-4' Quality='101' Width='-1' Height='99999' "
         "SelStart='-10' SelEnd='-20' AudioVolume='11'/></Project>",
         "",
         [](TRProject& p) {
             const TRProjectExportOptions& o = p.ExportOptions();
             EXPECT_EQ(o.FramePS, 30);
             EXPECT_EQ(o.FramePSGIF, 10);
             EXPECT_EQ(o.Quality, 80);
             EXPECT_EQ(o.Width, 0);
             EXPECT_EQ(o.Height, 0);
             EXPECT_EQ(o.SelTimeStart, 0);
             EXPECT_EQ(o.SelTimeEnd, 0);
             EXPECT_FLOAT_EQ(o.AudioVolume, 1.0f);
         }},
        {"export settings at the edges of their range",
         "<Project><Export FramePS='1' FramePSGIF='60' Quality='100' Width='16384' SelStart='5' "
         "SelEnd='5'/></Project>",
         "",
         [](TRProject& p) {
             const TRProjectExportOptions& o = p.ExportOptions();
             EXPECT_EQ(o.FramePS, 1);
             EXPECT_EQ(o.FramePSGIF, 60);
             EXPECT_EQ(o.Quality, 100);
             EXPECT_EQ(o.Width, 16384);
             EXPECT_EQ(o.SelTimeEnd, 5);
         }},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TRProject> project;
        const QString result = Open(c.xml, project);
        if (*c.error) {
            EXPECT_TRUE(result.startsWith(c.error)) << result.toStdString();
            continue;
        }
        EXPECT_EQ(result, "");
        if (c.check)
            c.check(*project);
    }
}

// Descriptions nested deeper than any the editor writes, or too large, are refused before a
// document is built of them (building one a million elements deep takes minutes).
TEST_F(ObjectXmlTest, DeepOrHugeDescriptionsAreRefusedQuickly) {
    // Wherever the nesting is: in an element of no kind (passed over), in an object, in one of
    // its keyframes (read one by one), in a part of the project, after the objects.
    struct Place {
        const char* before;
        const char* after;
    } places[] = {
        {"<Project><Objects>", "</Objects></Project>"},
        {"<Project><Objects><Object Type='2'>", "</Object></Objects></Project>"},
        {"<Project><Objects><Object Type='2'><Transformations><Transformation>",
         "</Transformation></Transformations></Object></Objects></Project>"},
        {"<Project><Export>", "</Export><Objects/></Project>"},
        {"<Project><Objects/>", "</Project>"},
    };
    for (const Place& place : places) {
        for (const int depth : {100, 100000, 1000000}) {
            if (depth > 100000 && &place != &places[0])
                continue;
            SCOPED_TRACE(testing::Message() << place.before << " " << depth);
            QByteArray xml = place.before;
            xml += QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
            xml += place.after;
            std::unique_ptr<TRProject> project;
            const QString result = Open(xml, project);
            EXPECT_TRUE(result.startsWith(NotValid)) << result.toStdString();
            EXPECT_TRUE(result.contains("nested too deeply")) << result.toStdString();
        }
    }
    // A description as deep as the editor's own, with some room, still opens.
    QByteArray nested = "<Project><Objects><Object Type='2'><Transformations><Transformation "
                        "Time='0'>";
    nested +=
        QByteArray("<Property Type='0'>").repeated(40) + QByteArray("</Property>").repeated(40);
    nested += "</Transformation></Transformations></Object></Objects></Project>";
    std::unique_ptr<TRProject> project;
    EXPECT_EQ(Open(nested, project), "");
    // Past the size limit, twice the computer's memory, the file is not read at all; below it
    // a file is read even past 1 GB, which a project of a million objects takes. Sparse files
    // cost no disk; the one read stops at its first byte of nothing.
    EXPECT_GE(
        DescriptionSizeLimit(),
        qint64(2 * std::min<std::uint64_t>(platform::system::physicalMemory(), INT64_MAX / 2)));
    EXPECT_GE(DescriptionSizeLimit(), qint64(1) << 30);
    for (const qint64 size : {DescriptionSizeLimit() + 1, (qint64(3) << 30) / 2}) {
        SCOPED_TRACE(size);
        const QString folder = path(QString("huge%1/").arg(size));
        QDir().mkpath(folder);
        QFile huge(folder + "project.xml");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("<Project>");
        ASSERT_TRUE(huge.resize(size));
        huge.close();
        TRProject opened;
        opened.TempFolder = NewProjectTempFolder();
        const QString result = opened.OpenFromFile(folder);
        EXPECT_TRUE(result.startsWith(NotValid)) << result.toStdString();
        EXPECT_EQ(result.contains("too large to open on this computer"),
                  size > DescriptionSizeLimit())
            << result.toStdString();
    }
}

// A description written in pieces: `count` elements between a head and a tail, each `unit` or,
// when it is numbered, `unit` followed by its index and "/>", so that a file of millions of
// elements is never held in memory whole.
void WriteRepeated(const QString& name, const QByteArray& head, qint64 count,
                   const QByteArray& unit, bool numbered, const QByteArray& tail) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head);
    constexpr qint64 block = 1 << 16;
    const QByteArray same = unit.repeated(block);
    for (qint64 i = 0; i < count; i += block) {
        const qint64 n = std::min(block, count - i);
        if (!numbered) {
            file.write(same.constData(), n * unit.size());
            continue;
        }
        // Appended in place: a temporary string per element would pass millions of small blocks
        // through the allocator, which a sanitizer keeps for the rest of the test program's run.
        QByteArray chunk;
        chunk.reserve(n * (unit.size() + 22));
        for (qint64 k = i; k < i + n; ++k) {
            char digits[20];
            const char* end = std::to_chars(std::begin(digits), std::end(digits), k).ptr;
            chunk.append(unit).append(digits, end - digits).append("/>");
        }
        file.write(chunk);
    }
    file.write(tail);
}

// Elements the project does not read cost the time to pass over them, never their size in
// memory, however many or however named; an element holding more than any keyframe the program
// writes is refused as soon as it passes that bound. Each file opens in a process whose memory
// may grow by far less than keeping the element would take (about 60 bytes an element).
TEST_F(ObjectXmlTest, UnreadOrOversizedElementsCostBoundedMemory) {
    const QByteArray keyframes = "<Transformations><Transformation Time='0'/></Transformations>";
    const QByteArray kept = "<Object Type='2' Name='kept'>" + keyframes + "</Object>";
    const QByteArray empty = "<a/>";
    struct Case {
        const char* name;
        QByteArray head;
        qint64 count;
        QByteArray unit;
        bool numbered;
        QByteArray tail;
        const char* outcome;
    } cases[] = {
        {"a part of no kind with millions of children", "<Project><Unknown>", 4000000, empty, false,
         "</Unknown><Objects>" + kept + "</Objects></Project>", "opened: kept"},
        {"a million parts of distinct names", "<Project>", 1000000, "<n", true,
         "<Objects>" + kept + "</Objects></Project>", "opened: kept"},
        {"an object with millions of children it does not read",
         "<Project><Objects><Object Type='2' Name='kept'>", 4000000, empty, false,
         keyframes + "</Object></Objects></Project>", "opened: kept"},
        {"a keyframe with millions of children that are no group",
         "<Project><Objects><Object Type='2' Name='kept'><Transformations><Transformation>",
         4000000, empty, false, "</Transformation></Transformations></Object></Objects></Project>",
         "opened: kept"},
        {"a drawing of three million points",
         "<Project><Objects><Object Type='2'><Transformations><Transformation>"
         "<Property Type='37'><Tool Type='1'>",
         3000000, "<P/>", false,
         "</Tool></Property></Transformation></Transformations></Object></Objects></Project>",
         "refused: The file is not a valid Tavrin project.\rThe description holds an element "
         "larger than any Tavrin writes."},
        {"a project keyframe past the bound",
         "<Project><Object Type='0'><Transformations><Transformation><Property Type='2'>", 3000000,
         empty, false,
         "</Property></Transformation></Transformations></Object><Objects/></Project>",
         "refused: The file is not a valid Tavrin project.\rThe description holds an element "
         "larger than any Tavrin writes."},
    };
    std::vector<std::function<QString()>> opens;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path(QStringLiteral("case%1/").arg(++cases_));
        QDir().mkpath(folder);
        WriteRepeated(folder + "project.xml", c.head, c.count, c.unit, c.numbered, c.tail);
        opens.push_back([folder] {
            TRProject project;
            const QString result = project.OpenFromFile(folder);
            if (!result.isEmpty())
                return "refused: " + result;
            QStringList names;
            for (const auto& object : project.Objects())
                names << object->ObjectName();
            return "opened: " + names.join(',');
        });
    }
    const QStringList outcomes = bounded::RunEach(qint64(256) << 20, opens);
    ASSERT_EQ(outcomes.size(), qsizetype(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(outcomes[qsizetype(i)].toStdString(), cases[i].outcome) << cases[i].name;
}

// `count` attributes a0='' a1='' ... for a start tag.
QByteArray Attributes(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=''";
    return text;
}

// The most attributes of one element of the description: what the program writes stays far
// within the bound the reader holds descriptions to.
TEST_F(ObjectXmlTest, TheProgramWritesFarFewerAttributesPerElementThanTheReaderTakes) {
    auto sample = std::make_unique<TRProject>();
    savetest::BuildSampleProject(*sample);
    QXmlStreamReader reader(sample->ProjectDocument('.').toByteArray(0));
    qsizetype most = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            most = std::max(most, reader.attributes().size());
    ASSERT_FALSE(reader.hasError());
    // The export options write 35; the cursor group a few more than its 30 fields.
    EXPECT_GE(most, 35);
    EXPECT_LE(most * 4, MaxElementAttributes);
}

// The reader compares each attribute of an element with every earlier one: an element of many
// attributes anywhere in the description (the root, a part of no kind before the objects, a
// child an object does not read, a group of a keyframe) is refused as soon as it passes the
// bound, however many more it has, while one at the bound still opens. Marks inside values,
// comments and sections are not attributes.
TEST_F(ObjectXmlTest, ElementsOfMoreAttributesThanTheBoundAreRefused) {
    const QString refused =
        NotValid + "\rThe description holds an element of more than 256 attributes, more than "
                   "Tavrin writes.";
    ASSERT_EQ(MaxElementAttributes, 256);
    // The element's own attributes count with those added.
    const struct Place {
        const char* before;
        int own;
        const char* after;
    } places[] = {
        {"<Project", 0, "><Objects/></Project>"},
        {"<Project><Unknown", 0, "/><Objects><Object Type='2'/></Objects></Project>"},
        {"<Project><Objects><Object Type='2'><Unread", 0, "/></Object></Objects></Project>"},
        {"<Project><Objects><Object Type='2'><Transformations><Transformation><Property "
         "Type='2'",
         1, "/></Transformation></Transformations></Object></Objects></Project>"},
    };
    for (const Place& place : places)
        for (const int count : {MaxElementAttributes, MaxElementAttributes + 1, 20000}) {
            SCOPED_TRACE(testing::Message() << place.before << " " << count);
            std::unique_ptr<TRProject> project;
            const QByteArray xml = place.before + Attributes(count - place.own) + place.after;
            EXPECT_EQ(Open(xml, project).toStdString(),
                      count > MaxElementAttributes ? refused.toStdString() : "");
        }
    const QByteArray marks = "<!-- a='' b='' --><![CDATA[ c='' <d e=''> ]]><?pi f='' g=''?>";
    QByteArray quoted = "<Project>" + marks + "<Unknown";
    for (int i = 0; i < MaxElementAttributes; ++i)
        quoted += " a" + QByteArray::number(i) + (i % 2 ? "='=>\"='" : "=\"='>\"");
    std::unique_ptr<TRProject> project;
    EXPECT_EQ(Open(quoted + "/><Objects/></Project>", project), "");
}

// The same bound in a description of two-byte units, and what the bytes cannot be looked
// through for: a document type (whose default attributes the reader compares with every start
// tag's) and an encoding whose bytes below 0x80 are not ASCII.
TEST_F(ObjectXmlTest, DescriptionsTheAttributesCannotBeCountedInAreRefused) {
    const auto utf16 = [](const QString& text) {
        QByteArray bytes("\xFF\xFE", 2);
        for (const QChar c : text) {
            bytes += char(c.unicode() & 0xFF);
            bytes += char(c.unicode() >> 8);
        }
        return bytes;
    };
    const QString header = "<Project><Unknown";
    const QString tail = "/><Objects/></Project>";
    const struct {
        QByteArray xml;
        QString result;
    } cases[] = {
        {utf16(header + Attributes(MaxElementAttributes) + tail), ""},
        {utf16(header + Attributes(MaxElementAttributes + 1) + tail),
         NotValid + "\rThe description holds an element of more than 256 attributes, more than "
                    "Tavrin writes."},
        {"<?xml version='1.0' encoding='UTF-8'?><Project><Objects/></Project>", ""},
        {"<!DOCTYPE Project [<!ATTLIST Unknown a CDATA 'x'>]><Project><Objects/></Project>",
         NotValid + "\rThe description declares a document type, which Tavrin never writes."},
        {"<?xml version='1.0' encoding='IBM037'?><Project/>",
         NotValid + "\rThe description is in an encoding Tavrin does not read (IBM037)."},
        {"<?xml version='1.0'" + QByteArray(300, ' ') + "encoding='UTF-8'?><Project/>",
         NotValid + "\rThe description's XML declaration is longer than any Tavrin writes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml.left(60).toStdString());
        std::unique_ptr<TRProject> project;
        EXPECT_EQ(Open(c.xml, project).toStdString(), c.result.toStdString());
    }
}

// A description in two-byte units without a byte-order mark, its declaration in one byte order
// and naming the other (or no order), the rest in the order it names: the bytes and the name
// must agree, and however they are written the attributes and a document type are counted in
// the text the reader reads. A declaration that agrees opens to the same bound.
TEST_F(ObjectXmlTest, TheEncodingADescriptionNamesCannotTakeItRoundTheBounds) {
    using encoded::Form;
    const QString attributes = "<Project><Unknown" + Attributes(MaxElementAttributes) + "/>";
    const QString oneMore = "<Project><Unknown" + Attributes(MaxElementAttributes + 1) + "/>";
    const QString doctype = "<!DOCTYPE Project [<!ATTLIST Unknown a CDATA 'x'>]><Project>";
    const QString tail = "<Objects/></Project>";
    const QString tooMany = NotValid + "\rThe description holds an element of more than 256 "
                                       "attributes, more than Tavrin writes.";
    const QString declaresType =
        NotValid + "\rThe description declares a document type, which Tavrin never writes.";
    const auto namesAnother = [](const char* name) {
        return NotValid +
               "\rThe description's XML declaration names an encoding its bytes are "
               "not in (" +
               name + ").";
    };
    const struct {
        const char* name; // as declared
        bool declaredBig; // the byte order of the declaration
        bool restBig;     // the byte order of the rest
        QString body;
        QString result;
    } cases[] = {
        {"UTF-16LE", true, false, oneMore, namesAnother("UTF-16LE")},
        {"UTF-16LE", true, false, doctype, namesAnother("UTF-16LE")},
        {"UTF-16BE", false, true, oneMore, namesAnother("UTF-16BE")},
        {"UTF-16BE", false, true, doctype, namesAnother("UTF-16BE")},
        // No order named: the first bytes' order holds for the whole text, whose rest then
        // reads as no XML.
        {"UTF-16", true, false, oneMore, NotValid},
        {"UTF-16", false, true, doctype, NotValid},
        // Bytes and name agree.
        {"UTF-16", true, true, oneMore, tooMany},
        {"UTF-16", false, false, doctype, declaresType},
        {"UTF-16LE", false, false, oneMore, tooMany},
        {"UTF-16BE", true, true, doctype, declaresType},
        {"UTF-16BE", true, true, attributes, ""},
        {"UTF-16", false, false, attributes, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " declared " << (c.declaredBig ? "BE" : "LE") << ", rest "
                     << (c.restBig ? "BE" : "LE") << ", " << c.body.left(20).toStdString());
        const QString declaration =
            QStringLiteral("<?xml version='1.0' encoding='%1'?>").arg(c.name);
        const QByteArray xml = encoded::Bytes(declaration, {Form::Utf16, c.declaredBig}) +
                               encoded::Bytes(c.body + tail, {Form::Utf16, c.restBig});
        std::unique_ptr<TRProject> project;
        EXPECT_EQ(Open(xml, project).toStdString(), c.result.toStdString());
    }
}

// A declaration that names the encoding twice, the rest of the text in the second: the reader
// honours each name in turn, decoding the text anew from its first byte by the last, and goes
// on from the character it stood at (so the rest starts at twice the declaration's length); the
// gate would have taken the text as UTF-8, in which a value that opens with a U+2200 (its second
// byte a '"') hides the attributes after it and no document type shows. Refused from the
// declaration, before the 100,000 attributes or the document type's 20,000 default attributes
// for each Property are read.
TEST_F(ObjectXmlTest, ADeclarationNamingTheEncodingTwiceIsRefusedBeforeTheTextIsRead) {
    using encoded::Form;
    const QString refused =
        NotValid + "\rThe description's XML declaration is not well-formed: it must name the "
                   "version, then at most the encoding and whether the text stands alone, each "
                   "once.";
    const QString attributes =
        "<Project><Unknown x=\"\u2200\"" + Attributes(100000) + "/><Objects/></Project>";
    QString defaults = "<!DOCTYPE Project [<!ATTLIST Property";
    for (int i = 0; i < 20000; ++i)
        defaults += QStringLiteral(" d%1 CDATA 'x'").arg(i);
    defaults += ">]><Project><Objects><Object Type='2'><Transformations><Transformation>"
                "<Property Type='2'/></Transformation></Transformations></Object></Objects>"
                "</Project>";
    const QByteArray twice = R"(<?xml version="1.0" encoding="UTF-8" encoding="UTF-16LE"?>)";
    const QString twiceMarked = R"(<?xml version="1.0" encoding="UTF-16" encoding="UTF-16BE"?>)";
    for (const QString& body : {attributes, defaults}) {
        SCOPED_TRACE(body.left(20).toStdString());
        for (const QByteArray& xml :
             {twice + QByteArray(twice.size(), ' ') + encoded::Bytes(body, {Form::Utf16, false}),
              encoded::Bytes(twiceMarked, {Form::Utf16, false, true}) +
                  encoded::Bytes(body, {Form::Utf16, true})}) {
            std::unique_ptr<TRProject> project;
            EXPECT_EQ(Open(xml, project).toStdString(), refused.toStdString());
        }
    }
}

// A canvas no picture can have is held to a sane range when read, so that the project can be
// painted and saved.
TEST_F(ObjectXmlTest, ProjectSizeOutOfRangeIsHeldToItsRange) {
    struct Case {
        int width, height, wantWidth, wantHeight;
    } cases[] = {{0, -5, MinProjectSide, MinProjectSide},
                 {100000, 720, MaxProjectSide, 720},
                 {1280, 720, 1280, 720},
                 {7680, 4320, 7680, 4320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TRProject source;
        source.SetProjectSize(c.width, c.height);
        source.SetProjectOriginalSize(c.width, c.height);
        std::unique_ptr<TRProject> project;
        ASSERT_EQ(Open(source.ProjectDocument('.').toByteArray(), project), "");
        std::int32_t width = 0, height = 0;
        project->GetProjectSize(width, height);
        EXPECT_EQ(width, c.wantWidth);
        EXPECT_EQ(height, c.wantHeight);
        EXPECT_EQ(project->Get<TRPropProjectSize>(ptProjectSize)->OriginalHeight, c.wantHeight);
        QDir().mkpath(path("saved"));
        EXPECT_EQ(project->SaveToFile(path("saved/sized.qmb")), "");
    }
}

TEST_F(ObjectXmlTest, ObjectElementKeepsEveryFieldGroupAndKeyframe) {
    auto project = std::make_unique<TRProject>();
    savetest::BuildSampleProject(*project);
    for (const auto& object : project->Objects()) {
        QDomDocument document = XmlNewDocument("Objects");
        object->SaveToXML(document.documentElement());
        const QByteArray written = document.toByteArray(2);
        std::unique_ptr<TRObject> copy = CreateObjectOfType(project.get(), object->ObjectType());
        QDomDocument parsed;
        ASSERT_TRUE(parsed.setContent(written));
        copy->OpenFromXML(parsed.documentElement().firstChildElement("Object"));
        QDomDocument again = XmlNewDocument("Objects");
        copy->SaveToXML(again.documentElement());
        EXPECT_EQ(again.toByteArray(2), written) << object->ObjectName().toStdString();
    }
}

TEST_F(ObjectXmlTest, PastePropertiesTakesOnlyTheSelectedGroups) {
    TRProject project;
    PropertiesClipboard.Reset();
    std::unique_ptr<TRObject> source = CreateObjectOfType(&project, otShape);
    std::unique_ptr<TRObject> target = CreateObjectOfType(&project, otImage);
    const auto snapshot = [](const TRObject& o) {
        QDomDocument d = XmlNewDocument("Objects");
        o.SaveToXML(d.documentElement());
        return d.toByteArray(2);
    };
    TRPropertiesChecked all{};
    all.fill(true);
    target->PastePropertiesFromClipboard(all);
    const QByteArray untouched = snapshot(*target);
    EXPECT_EQ(untouched, snapshot(*target)) << "pasting before any copy changes nothing";

    source->SetMarker(true);
    savetest::ShiftGroup(source->TrIn(), 5);
    savetest::ShiftGroup(source->TransformationAt(0).Properties->GetProperty(ptShadow), 2);
    source->CopyCurrentPropertiesToClipBoard();
    // Changes after the copy are not pasted.
    savetest::ShiftGroup(source->TrIn(), 9);

    TRPropertiesChecked onlyTrIn{};
    onlyTrIn[ptTrIn] = true;
    target->PastePropertiesFromClipboard(onlyTrIn);
    EXPECT_FALSE(target->Marker());
    auto* shadow = target->TransformationAt(0).Properties->Get<TRPropShadow>(ptShadow);
    auto* sourceShadow = source->TransformationAt(0).Properties->Get<TRPropShadow>(ptShadow);
    ASSERT_TRUE(shadow && sourceShadow);
    QDomDocument a = XmlNewDocument("T");
    QDomDocument b = XmlNewDocument("T");
    shadow->SaveToXML(a.documentElement());
    sourceShadow->SaveToXML(b.documentElement());
    EXPECT_NE(a.toByteArray(), b.toByteArray());

    TRPropertiesChecked shadowAndMarker{};
    shadowAndMarker[ptShadow] = true;
    shadowAndMarker[ptHTMLMarker] = true;
    target->PastePropertiesFromClipboard(shadowAndMarker);
    EXPECT_TRUE(target->Marker());
    QDomDocument c = XmlNewDocument("T");
    shadow->SaveToXML(c.documentElement());
    EXPECT_EQ(c.toByteArray(), b.toByteArray());
    EXPECT_EQ(target->TransformationAt(0).Properties->ObjectType(), otImage);
    PropertiesClipboard.Reset();
}

// A media kind whose files never open.
class UnopenableMedia final : public TRObject {
public:
    using TRObject::TRObject;
    bool OpenMedia() override {
        ++opened;
        return false;
    }
    int opened = 0;
};

std::unique_ptr<TRObject> MakeUnopenable(TRProject* project, TRObjectType type) {
    return std::make_unique<UnopenableMedia>(project, type);
}

TEST_F(ObjectXmlTest, MediaAreOpenedWithoutKeyframesAndFailuresAreReported) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray("<Object Type='4' MediaName='v.mp4'/>")));
    UnopenableMedia object(nullptr, otVideo);
    object.OpenFromXML(document.documentElement());
    EXPECT_EQ(object.opened, 1);
    EXPECT_FALSE(object.MediaOpened());

    RegisterObjectKind(otVideo, MakeUnopenable);
    std::unique_ptr<TRProject> project;
    const QString result =
        Open("<Project><Objects><Object Type='4' MediaName='v.mp4'/></Objects></Project>", project);
    RegisterObjectKind(otVideo, nullptr);
    EXPECT_EQ(result, "");
    EXPECT_EQ(project->MissingMedia, QStringList{"v.mp4"});
}

} // namespace
