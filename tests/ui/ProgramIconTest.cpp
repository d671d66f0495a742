#include "ui/ProgramIcon.h"
#include "ui/FormAbout.h"
#include "ui/MainForm.h"

#include <QImage>

#include <gtest/gtest.h>

namespace brev::ui {
namespace {

// How many pixels of the image are not transparent.
int Opaque(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

QImage Drawn(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(ProgramIcon, IsDrawnAtTheSizesDesktopsAskFor)
{
    // A missing resource or SVG engine gives a null icon or an empty picture.
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : { 16, 32, 48, 256 }) {
        const QImage image = Drawn(icon, size);
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // The book covers most of the square and leaves its corners free.
        EXPECT_GT(Opaque(image), size * size / 2) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
    }
}

TEST(ProgramIcon, IsTheIconOfEachWindow)
{
    const QImage expected = Drawn(ProgramIcon(), 32);
    TForm1 form;
    EXPECT_EQ(Drawn(form.windowIcon(), 32), expected);
    TAbout1 about(&form);
    EXPECT_EQ(Drawn(about.windowIcon(), 32), expected);
}

} // namespace
} // namespace brev::ui
