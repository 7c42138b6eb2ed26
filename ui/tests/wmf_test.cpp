// Metafile canvas: the Windows metafile bytes of a drawing, continuing a picture, text in the
// Windows character set, saving to a file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/exceptions.h"
#include "support/uitest.h"
#include "ui/wmf.h"

namespace {

std::string Hex(const std::string &B)
{
    static const char *d = "0123456789abcdef";
    std::string r;
    for (unsigned char c : B) {
        r.push_back(d[c >> 4]);
        r.push_back(d[c & 15]);
    }
    return r;
}

} // namespace

TEST(MetaFile, RectangleGivesTheExpectedFile)
{
    // Expected bytes worked out from the metafile format by an independent script: placeable header
    // (box 0,0-100,50, 96 per inch, checksum), metafile header (60 words, 2 objects, longest record
    // 8 words), window origin and extent, pen, brush, rectangle, the two objects deleted, end record.
    const std::string expected =
        "d7cdc69a0000000000006400320060000000000027570100090000033c0000000200080000000000050000000b02"
        "00000000050000000c023200640008000000fa0200000000000000000000040000002d01000007000000fc020000"
        "ffffff000000040000002d010100070000001b042300280014000a0004000000f001000004000000f00101000300"
        "00000000";
    TEditMetaFile mf;
    mf.Width = 100;
    mf.Height = 50;
    int changes = 0;
    mf.OnChange = [&] { ++changes; };
    QPainter &p = mf.GetCanvas()->Painter();
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    p.drawRect(QRect(10, 20, 30, 15));
    mf.CloseCanvas();
    EXPECT_EQ(Hex(mf.FileBytes()), expected);
    EXPECT_EQ(changes, 2); // the drawing, then the closed picture
    EXPECT_FALSE(mf.GetCanvas()->HandleAllocated());
}

TEST(MetaFile, DrawingContinuesTheExistingPicture)
{
    TEditMetaFile mf;
    mf.Width = 200;
    mf.Height = 100;
    QPainter *p = &mf.GetCanvas()->Painter();
    p->drawLine(0, 0, 50, 50);
    mf.CloseCanvas();
    std::string first = mf.Records();
    ASSERT_FALSE(first.empty());

    p = &mf.GetCanvas()->Painter();
    p->setBrush(Qt::red);
    p->drawEllipse(QRect(10, 10, 20, 20));
    QFont f("Arial");
    f.setPixelSize(12);
    p->setFont(f);
    p->drawText(QPoint(5, 90), QString::fromUtf8("Café"));
    mf.CloseCanvas();
    const std::string &all = mf.Records();
    EXPECT_EQ(all.compare(0, first.size(), first), 0);
    EXPECT_GT(all.size(), first.size());
    EXPECT_NE(all.find(std::string("Caf\xE9", 4)), std::string::npos); // Windows-1252 text
    EXPECT_NE(all.find(std::string("\x07\x00\x00\x00\x18\x04", 6)), std::string::npos); // ellipse record
}

TEST(MetaFile, SavedAtomically)
{
    QTemporaryDir dir;
    std::string name = dir.filePath("diagram.wmf").toStdString();
    TEditMetaFile mf;
    mf.Width = 10;
    mf.Height = 10;
    mf.GetCanvas()->Painter().drawLine(0, 0, 9, 9);
    mf.CloseCanvas();
    mf.SaveToFile(name);
    QFile f(QString::fromStdString(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.toStdString(), mf.FileBytes());
    EXPECT_THROW(mf.SaveToFile(dir.filePath("missing/diagram.wmf").toStdString()), EStreamError);
}
