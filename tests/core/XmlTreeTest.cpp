// The element tree descriptions are read into and the element writer they are written with: the
// lookups of a file written by hand (attributes in any order, text split by a child), and the
// bytes a writer gives for attributes set out of order or twice.

#include "core/URXmlOut.h"
#include "core/URXmlTree.h"
#include "core/URXmlValues.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

// Attributes in no order, as an older or hand-edited file may have them.
const QByteArray HandWritten = R"(<?xml version="1.0"?>
<Project Decimal="," Version="7">
  <Object Type="3" Name="A &amp; B" Id="12" Track="4">
    <Opacity>0,25</Opacity>
    <Note>first <b/>second</Note>
    <Transformation Time="10"/>
    <Transformation Time="20"/>
  </Object>
</Project>
)";

TEST(XmlTreeTest, ReadsAHandWrittenDescription) {
    TRXmlTree tree;
    ASSERT_TRUE(tree.Parse(HandWritten));
    const TRXmlNode root = tree.Root();
    EXPECT_EQ(root.Name(), QStringLiteral("Project"));
    EXPECT_EQ(root.Decimal(), QChar(','));
    const TRXmlNode object = root.FirstChild(QLatin1String("Object"));
    ASSERT_FALSE(object.IsNull());
    // Found whatever the order they were written in.
    const struct {
        const char* name;
        const char* value;
    } attributes[] = {{"Type", "3"}, {"Name", "A & B"}, {"Id", "12"}, {"Track", "4"}};
    for (const auto& [name, value] : attributes)
        EXPECT_EQ(object.Attribute(QLatin1String(name)), QString::fromUtf8(value)) << name;
    EXPECT_FALSE(object.HasAttribute(QLatin1String("Marker")));
    EXPECT_FALSE(object.HasAttribute(QLatin1String("T")));
    EXPECT_FALSE(object.HasAttribute(QLatin1String("Trackz")));

    float opacity = 0;
    EXPECT_TRUE(XmlReadFloatElement(object, QLatin1String("Opacity"), opacity));
    EXPECT_FLOAT_EQ(opacity, 0.25f);
    // Text on both sides of a child is one text; whitespace between elements is none.
    EXPECT_EQ(object.FirstChild(QLatin1String("Note")).Text(), QStringLiteral("first second"));
    EXPECT_TRUE(object.Text().isEmpty());

    std::int32_t times = 0;
    for (TRXmlNode keyframe = object.FirstChild(QLatin1String("Transformation"));
         !keyframe.IsNull(); keyframe = keyframe.NextSibling()) {
        std::int32_t time = 0;
        EXPECT_TRUE(XmlReadInt(keyframe, QLatin1String("Time"), time));
        times += time;
    }
    EXPECT_EQ(times, 30);
    EXPECT_TRUE(object.FirstChild(QLatin1String("Missing")).IsNull());
    EXPECT_FALSE(TRXmlNode().HasAttribute(QLatin1String("Type")));
}

TEST(XmlTreeTest, ADocumentElementReadsAsTheSameTree) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(HandWritten));
    const TRXmlTree tree =
        TRXmlTree::FromDom(document.documentElement().firstChildElement(QStringLiteral("Object")));
    const TRXmlNode object = tree.Root();
    EXPECT_EQ(object.Name(), QStringLiteral("Object"));
    EXPECT_EQ(object.Decimal(), QChar(','));
    EXPECT_EQ(object.Attribute(QLatin1String("Name")), QStringLiteral("A & B"));
    EXPECT_EQ(object.FirstChild(QLatin1String("Note")).Text(), QStringLiteral("first second"));
}

TEST(XmlTreeTest, TheStreamAndTheDocumentWriteTheSameBytes) {
    const auto write = [](TRXmlOut& out) {
        out.Start(QStringLiteral("Object"));
        out.Int(QLatin1String("Track"), 2);
        out.Attribute(QLatin1String("Name"), QStringLiteral("first"));
        out.Float(QLatin1String("Opacity"), 0.5);
        // Set twice: the last value is the one written.
        out.Attribute(QLatin1String("Name"), QStringLiteral("<last>"));
        out.FloatElement(QStringLiteral("Scale"), 1.25);
        out.Start(QStringLiteral("Empty"));
        out.End();
        out.End();
    };
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Root Decimal=\",\">\n"
                                "  <Object Name=\"&lt;last&gt;\" Opacity=\"0,5\" Track=\"2\">\n"
                                "    <Scale>1,25</Scale>\n"
                                "    <Empty/>\n"
                                "  </Object>\n"
                                "</Root>\n";

    QByteArray streamed;
    {
        QXmlStreamWriter writer(&streamed);
        XmlStartWriting(writer);
        TRXmlStreamOut out(writer, QChar(','));
        out.Start(QStringLiteral("Root"));
        out.Attribute(QLatin1String("Decimal"), QStringLiteral(","));
        write(out);
        out.End();
        writer.writeEndDocument();
    }
    EXPECT_EQ(streamed, expected);

    QDomDocument document = XmlNewDocument(QStringLiteral("Root"), QChar(','));
    TRXmlDomOut out(document.documentElement());
    write(out);
    EXPECT_EQ(XmlDocumentBytes(document), expected);
}

} // namespace
