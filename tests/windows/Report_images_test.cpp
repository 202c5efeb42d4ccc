// The report windows' pictures on the panels of Pelorin's three themes, as their buttons show them.
#include "platform/pelorin/Host.h"
#include "platform/vcl/Graphics.h"
#include "windows/Report_images.h"
#include "zk/util/Cmpt_colors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every picture reads at 3:1 on every panel of every theme: wherever a picture meets the background, its
// edge or a pixel next to it (the stroke that a rim encloses) stands out from the background by that much.
// A stroke in one colour cannot do so on both a white and a dark grey panel, so a rim carries it on one.
TEST(ReportImages, EveryPictureReadsAtThreeToOneOnEveryPanelOfEveryTheme) {
    constexpr int Margin = 2, Size = 16 + 2 * Margin;
    const std::pair<const char*, void (*)(TImageList&)> lists[] = {{"chooser", gui::drawChooserImages},
                                                                   {"columns", gui::drawColumnsImages},
                                                                   {"preview", gui::drawPreviewImages},
                                                                   {"gradient", gui::drawGradientImages}};
    for (auto [name, draw] : lists) {
        TImageList images;
        draw(images);
        ASSERT_GT(images.Count(), 0) << name;
        for (uint32_t theme : {0u, 1u, 2u}) {
            pelorin::host().setTheme(theme);
            // The window, the panels' face and their alternate face.
            for (size_t panel : {0u, 1u, 2u}) {
                const TColor back = TColor(int32_t(pelorin::host().guiColors[panel]));
                for (int i = 0; i < images.Count(); ++i) {
                    TObjectPtr<TBitmap> b = NewObject<TBitmap>();
                    b->SetSize(Size, Size);
                    TCanvas* c = b->Canvas();
                    c->Brush()->SetColor(back);
                    c->FillRect(TRect(0, 0, Size, Size));
                    images.Draw(c, Margin, Margin, i);
                    auto part = [&](int x, int y) {
                        return x >= 0 && y >= 0 && x < Size && y < Size && c->GetPixel(x, y) != back;
                    };
                    auto stands = [&](int x, int y) {
                        return part(x, y) && contrast_ratio(c->GetPixel(x, y), back) >= 3;
                    };
                    const int near[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}; // where it meets the panel
                    std::string faint;
                    int parts = 0;
                    for (int y = 0; y < Size; ++y)
                        for (int x = 0; x < Size; ++x) {
                            if (!part(x, y))
                                continue;
                            ++parts;
                            bool edge = false, carried = false;
                            for (auto [dx, dy] : near)
                                edge = edge || !part(x + dx, y + dy);
                            for (int dy = -1; dy <= 1; ++dy)
                                for (int dx = -1; dx <= 1; ++dx)
                                    carried = carried || stands(x + dx, y + dy);
                            if (edge && !carried)
                                faint += " " + std::to_string(x - Margin) + "," + std::to_string(y - Margin);
                        }
                    EXPECT_GT(parts, 0) << name << " " << i;
                    EXPECT_EQ(faint, "")
                        << name << " picture " << i << ", theme " << theme << ", panel " << panel;
                }
            }
        }
    }
    pelorin::host().reset();
}

} // namespace
