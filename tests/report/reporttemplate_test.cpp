/*
 * Tests how a label grid is fitted to a page's printable area. fitGrid cuts the asked across and
 * down counts to the labels that fit wholly. The template places its labels on that cut grid while
 * keeping the grid as asked, and fitNote words the outcome for the operator.
 */
#include "report/reporttemplate.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// Builds page settings from a paper name and an orientation, with one margin used for all four
// sides.
PageSettings page(const char* paper, QPageLayout::Orientation orientation, double margin) {
    PageSettings page;
    page.applyPaperName(QLatin1String(paper));
    page.orientation = orientation;
    page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = margin;
    return page;
}

} // namespace

TEST(ReportTemplate, TheGridIsCutToTheLabelsThatFitWhollyOnThePage) {
    struct Case {
        const char* what;
        PageSettings page;
        LabelGrid grid;
        int across;
        int down;
    };
    const auto a4 = page("A4", QPageLayout::Portrait, 10);
    const auto a4Landscape = page("A4", QPageLayout::Landscape, 10);
    PageSettings custom = page("Custom", QPageLayout::Portrait, 0);
    custom.paperWidth = 40;
    custom.paperHeight = 30;
    PageSettings overMargins = custom;
    overMargins.marginLeft = overMargins.marginRight = 25;
    // Worked case: A4 landscape less 10 mm margins is 277 x 190. Three 60 mm labels with 2 mm gaps
    // need 184, so 3 fit across. Five 40 mm rows need 206 but four need 166, so 4 fit down. Across
    // and down are counted apart, so a label a hair too wide still gives down 1. Two 20 mm labels
    // plus a 0.1 mm gap need 40.1 on 40 mm paper.
    const Case cases[] = {
        {"sheet fits as asked", a4, {60, 40, 3, 6, 2, 2}, 3, 6},
        {"sheet turned to landscape", a4Landscape, {60, 40, 3, 6, 2, 2}, 3, 4},
        {"fewer asked than fit", a4Landscape, {60, 40, 2, 1, 2, 2}, 2, 1},
        {"one label filling the printable area", a4, {190, 277, 1, 1, 0, 0}, 1, 1},
        {"a hair too wide", a4, {190.1, 277, 1, 1, 0, 0}, 0, 1},
        {"letter, its size not exact in binary",
         page("Letter", QPageLayout::Portrait, 10),
         {195.9, 259.4, 1, 1, 0, 0},
         1,
         1},
        {"the gap decides", custom, {20, 30, 2, 1, 0.1, 0}, 1, 1},
        {"without a gap", custom, {20, 30, 2, 1, 0, 0}, 2, 1},
        {"label wider than the paper", custom, {10000, 30, 1, 1, 0, 0}, 0, 1},
        {"margins wider than the paper", overMargins, {1, 1, 1, 1, 0, 0}, 0, 1},
    };
    // Each case is checked through its description, so a failure names the case that broke.
    for (const Case& c : cases) {
        const GridFit fit = fitGrid(c.page, c.grid);
        EXPECT_EQ(fit.across, c.across) << c.what;
        EXPECT_EQ(fit.down, c.down) << c.what;
    }
}

TEST(ReportTemplate, LabelsArePlacedOnTheGridThatFits) {
    ReportTemplate tpl;
    tpl.page = page("A4", QPageLayout::Landscape, 10);
    tpl.labels = LabelGrid{60, 40, 3, 6, 2, 2};
    // The grid asked for stays; what is used follows from the page.
    EXPECT_EQ(tpl.labelsPerPage(), 12);
    EXPECT_EQ(tpl.labels.down, 6);
    const QRectF printable(10, 10, 277, 190);
    for (int cell = 0; cell < tpl.labelsPerPage(); ++cell) {
        EXPECT_TRUE(printable.contains(tpl.labelRect(cell))) << cell;
    }
    // Cell 11 lands in column 2, row 3, so cells run across first. The pitch is 62 = 60 + 2 across
    // and 42 = 40 + 2 down.
    EXPECT_EQ(tpl.labelRect(11), QRectF(10 + 2 * 62, 10 + 3 * 42, 60, 40));
}

TEST(ReportTemplate, TheNoteSaysWhatFitsAndWhatIsUsed) {
    const auto a4Landscape = page("A4", QPageLayout::Landscape, 10);
    // An empty note means the asked grid fits as it is.
    EXPECT_EQ(fitNote(a4Landscape, {60, 40, 3, 4, 2, 2}), QString());
    EXPECT_EQ(fitNote(a4Landscape, {60, 40, 3, 6, 2, 2}),
              QStringLiteral("设置的 3 x 6 个标签中, 页面的可打印区域(277 x 190 mm)只放得下 3 x 4 "
                             "个, 每页将打印 12 个标签"));
    EXPECT_EQ(fitNote(page("A4", QPageLayout::Portrait, 10), {10000, 40, 3, 6, 2, 2}),
              QStringLiteral("标签(10000 x 40 mm)放不进页面的可打印区域(纸张减去页边距后为 190 x "
                             "277 mm), 一个标签也放不下"));
    PageSettings letter = page("Letter", QPageLayout::Portrait, 10);
    // A 300 mm left margin is wider than the paper, and the note shows the printable width as 0
    // rather than a negative size.
    letter.marginLeft = 300;
    EXPECT_EQ(fitNote(letter, {40, 30.5, 1, 1, 0, 0}),
              QStringLiteral("标签(40 x 30.5 mm)放不进页面的可打印区域(纸张减去页边距后为 0 x "
                             "259.4 mm), 一个标签也放不下"));
}
