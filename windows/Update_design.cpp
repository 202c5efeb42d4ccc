#include "windows/Update_design.h"

#include "platform/dx/cxPC.h"
#include "platform/dx/dxBar.h"
#include "platform/dx/dxRibbon.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "plugin/frame/Host_api.h"
#include "windows/Window_layer.h"
#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_edit.h"
#include "zk/controls/Zk_splitter.h"
#include "zk/grid/Zk_tree_grid.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_captionpanel.h"

#include <cstdlib>

namespace vcl_zk {

namespace {

UpdateDesign* theDesign = nullptr;

template <typename Skin> TdxCustomRibbonSkin* newSkin() {
    return new Skin();
}

template <typename T> T* exactly(TControl* control) {
    return control && &control->ClassInfo() == &T::StaticClassInfo() ? static_cast<T*>(control) : nullptr;
}

void setLookAndFeel(TcxLookAndFeel& lookAndFeel, uint32_t theme) {
    lookAndFeel.NativeStyle = false;
    lookAndFeel.SkinName = themeSkins(theme).lookAndFeel;
}

// The drop-down zone: the last DropDownWidth - 1 pixels along the button (its bottom when vertical).
TRect dropZone(ZK_custom_button* b) {
    TRect r = b->ClientRect();
    int zone = b->DropDownWidth - 1;
    if (b->Vertical)
        return TRect(r.left, r.bottom - zone, r.right, r.bottom);
    return TRect(r.right - zone, r.top, r.right, r.bottom);
}

TRect mainPart(ZK_custom_button* b) {
    TRect r = b->ClientRect();
    int zone = b->DropDownWidth - 1;
    if (b->Vertical)
        return TRect(r.left, r.top, r.right, r.bottom - zone);
    return TRect(r.left, r.top, r.right - zone, r.bottom);
}

// A button that drops a menu down, from its own items or from a popup menu, shows the arrow.
bool hasMenu(ZK_custom_button* b) {
    return b->MenuItem() != nullptr || b->PopupMenu != nullptr;
}

// A control's text takes Pelorin's text colour when that reads better on the background than its own:
// the background may be a panel in Pelorin's colours or a sheet in its skin's face.
void textColorOn(TControl* control, TColor background, TColor hostText) {
    int back = color_luminance(background);
    if (std::abs(color_luminance(hostText) - back) >
        std::abs(color_luminance(control->Font()->Color()) - back))
        control->Font()->SetColor(hostText);
}

// Text painted on its parent's background.
void textColorOver(TControl* control, TColor hostText) {
    if (TWinControl* parent = control->Parent())
        textColorOn(control, parent->Color(), hostText);
}

// Controls that paint their text straight on their parent's background.
bool textOnParent(TControl* control) {
    if (auto* label = dynamic_cast<TLabel*>(control))
        return label->Transparent || label->ParentColor();
    return control->ParentColor() &&
           (dynamic_cast<TCheckBox*>(control) || dynamic_cast<TRadioButton*>(control));
}

// The colour part per cent of the way from one colour to another.
TColor between(TColor from, TColor to, int part) {
    auto a = uint32_t(ColorToRGB(from)), b = uint32_t(ColorToRGB(to));
    uint32_t mixed = 0;
    for (int shift : {0, 8, 16}) {
        int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
        mixed |= uint32_t(x + (y - x) * part / 100) << shift;
    }
    return TColor(int32_t(mixed));
}

// The colour between the background and the ink, nearest the background, that keeps the ratio against it.
TColor standingOut(TColor background, TColor ink, double ratio) {
    for (int part = 0; part <= 100; part += 5)
        if (TColor mixed = between(background, ink, part); contrast_ratio(mixed, background) >= ratio)
            return mixed;
    return ink;
}

// The contrast that text of any kind keeps on its background.
constexpr double ReadableRatio = 4.5;

} // namespace

const ThemeSkins& themeSkins(uint32_t themeAnswer) {
    static const ThemeSkins blue{u"Office2007Blue", u"Office2007Blue", newSkin<TdxBlueRibbonSkin>};
    static const ThemeSkins dark{u"Office2013DarkGray", u"Office2010Black", newSkin<TdxBlackRibbon2010Skin>};
    static const ThemeSkins light{u"Office2013White", u"Office2013LightGray",
                                  newSkin<TdxWhiteRibbon2013Skin>};
    switch (viewer::themeOf(themeAnswer)) {
    case viewer::Theme::Blue:
        return blue;
    case viewer::Theme::Dark:
        return dark;
    default:
        return light;
    }
}

UpdateDesign* design() {
    return theDesign;
}

void setDesign(UpdateDesign* design) {
    theDesign = design;
}

TColor readableInk(TColor ink) {
    return theDesign ? theDesign->readable(ink) : ink;
}

TColor readableOn(TColor ink, TColor background) {
    TColor extreme =
        contrast_ratio(clBlack, background) >= contrast_ratio(clWhite, background) ? clBlack : clWhite;
    for (int part = 0; part <= 100; part += 5)
        if (TColor mixed = between(ink, extreme, part); contrast_ratio(mixed, background) >= ReadableRatio)
            return mixed;
    return extreme;
}

UpdateDesign::UpdateDesign(int32_t pluginId) : pluginId_(pluginId) {
    install_button_routines();
    refresh();
}

UpdateDesign::~UpdateDesign() {
    if (ribbonSkin_) {
        ribbonSkin_->Release();
        delete ribbonSkin_;
    }
}

void UpdateDesign::refresh() {
    TdxCustomRibbonSkin* old = ribbonSkin_;
    if (old)
        old->Release();
    TdxCustomRibbonSkin* fresh = themeSkins(theme()).newRibbonSkin();
    if (old != fresh)
        delete old;
    ribbonSkin_ = fresh;
    ribbonSkin_->AddReference();
}

TColor UpdateDesign::hostColor(int32_t index) const {
    return TColor(get_gui_color(pluginId_, index));
}

uint32_t UpdateDesign::theme() const {
    return get_gui_theme(pluginId_);
}

TColor UpdateDesign::readable(TColor ink) const {
    // A dark theme starts from the ink lightened halfway to white; either way the ink then moves towards
    // Pelorin's text colour until it reads at 4.5:1 on every background a cell's text lies on: the
    // window, the panels' face and alternate face, the grid's background and the current row. Cells ask
    // for it as they are drawn and measured: the answer is kept while Pelorin's colours stay the same.
    ReadableInk::Colours colours;
    for (size_t i = 0; i < ReadableInk::Read.size(); ++i)
        colours[i] = uint32_t(hostColor(ReadableInk::Read[i]));
    for (const ReadableInk& known : readableInks_)
        if (known.ink == ink && known.colours == colours)
            return known.readable;
    TColor text = TColor(int32_t(colours[ReadableInk::Text]));
    TColor start =
        color_luminance(TColor(int32_t(colours[ReadableInk::Face]))) < 128 ? between(ink, clWhite, 50) : ink;
    auto readsOnAll = [&](TColor candidate) {
        for (size_t i = 0; i < ReadableInk::Text; ++i)
            if (contrast_ratio(candidate, TColor(int32_t(colours[i]))) < ReadableRatio)
                return false;
        return true;
    };
    TColor found = text;
    for (int part = 0; part <= 100; part += 5)
        if (TColor mixed = between(start, text, part); readsOnAll(mixed)) {
            found = mixed;
            break;
        }
    std::erase_if(readableInks_, [&](const ReadableInk& known) { return known.ink == ink; });
    readableInks_.push_back({ink, colours, found});
    return found;
}

TColor UpdateDesign::colorByTag(int32_t tag) const {
    return hostColor(tag >= 1 && tag <= 3 ? tag : 0);
}

void UpdateDesign::applyToControl(TControl* control) {
    if (!control)
        return;
    control->SetColor(colorByTag(control->Tag));
    if (auto* container = dynamic_cast<TWinControl*>(control))
        applyToChildren(container);
}

void UpdateDesign::applyToPanel(ZK_Panel* panel) {
    int32_t tag = panel->Tag;
    if (tag >= 1 && tag <= 3)
        panel->SetColor(hostColor(tag));
    else if (tag == -1)
        panel->SetParentColor(true);
    else if (tag != -2)
        panel->SetColor(hostColor(0));
    panel->set_colors(1, hostColor(viewer::themeOf(theme()) != viewer::Theme::Light ? 4 : 0));
    panel->set_colors(0, hostColor(5));
    // Its own caption (a label such as "Filter") is painted on its own background.
    if (!panel->Caption().IsEmpty())
        textColorOn(panel, panel->Color(), hostColor(10));
    applyToChildren(panel);
}

void UpdateDesign::applyToChildren(TWinControl* container) {
    if (!container)
        return;
    uint32_t themeAnswer = theme();
    for (int i = 0; i < container->ControlCount(); ++i) {
        TControl* child = container->Controls(i);
        if (auto* grid = dynamic_cast<TCustomGrid*>(child))
            applyToScrollBars(grid);
        if (auto* panel = exactly<ZK_Panel>(child)) {
            applyToPanel(panel);
        } else if (auto* splitter = exactly<ZK_splitter>(child)) {
            splitter->Beveled = true;
            // Only this rule reads the whole theme answer.
            if (themeAnswer == viewer::answerOf(viewer::Theme::Light))
                splitter->setBevelType(3);
            else if (themeAnswer == viewer::answerOf(viewer::Theme::Blue) ||
                     themeAnswer == viewer::answerOf(viewer::Theme::Dark))
                splitter->setBevelType(2);
            splitter->SetColor(hostColor(1));
            splitter->setColorBorderHi(hostColor(0));
            splitter->setColorBorderLo(hostColor(5));
        } else if (auto* grid = exactly<ZK_tree_grid>(child)) {
            applyToTreeGrid(grid);
        } else if (auto* pages = exactly<TcxPageControl>(child)) {
            setLookAndFeel(pages->LookAndFeel, themeAnswer);
            // The sheets take the skin's face, not a colour of Pelorin's; their contents are walked.
            pages->LookAndFeelChanged();
            for (int p = 0; p < pages->ControlCount(); ++p)
                if (auto* sheet = dynamic_cast<TWinControl*>(pages->Controls(p)))
                    applyToChildren(sheet);
        } else if (auto* tabs = exactly<TcxTabControl>(child)) {
            setLookAndFeel(tabs->LookAndFeel, themeAnswer);
            applyToChildren(tabs);
        } else if (auto* ribbon = exactly<TdxRibbon>(child)) {
            ribbon->SetColorScheme(themeSkins(themeAnswer).newRibbonSkin());
        } else if (dynamic_cast<vcl_zk::Window*>(child)) {
            applyToControl(child);
        } else if (dynamic_cast<TCustomEdit*>(child) || dynamic_cast<TComboBox*>(child)) {
            applyToField(static_cast<TWinControl*>(child));
        } else if (textOnParent(child)) {
            textColorOver(child, hostColor(10));
        } else if (auto* windowed = dynamic_cast<TWinControl*>(child)) {
            applyToChildren(windowed);
        } else if (auto* button = exactly<ZK_custom_button>(child)) {
            button->DropDownWidth = 15;
            textColorOver(button, hostColor(10));
        }
    }
    for (int i = 0; i < container->ComponentCount(); ++i)
        if (auto* bars = dynamic_cast<TdxBarManager*>(container->Components(i)))
            bars->LookAndFeel.SkinName = themeSkins(themeAnswer).barManager;
}

void UpdateDesign::applyToField(TWinControl* field) {
    bool darkTheme = color_luminance(hostColor(1)) < 128;
    TColor back = darkTheme ? hostColor(0) : clWindow, text = darkTheme ? hostColor(10) : clWindowText;
    if (auto* edit = dynamic_cast<ZK_standard_edit*>(field)) {
        // The in-house edit keeps a normal and an active pair, and sets them itself on entry and exit.
        for (int i : {ZK_COLOR_NORM_BKGR, ZK_COLOR_ACTV_BKGR})
            edit->set_color(i, back);
        for (int i : {ZK_COLOR_NORM_FRGR, ZK_COLOR_ACTV_FRGR})
            edit->set_color(i, text);
        return;
    }
    if (auto* combo = dynamic_cast<ZK_combo*>(field)) {
        combo->set_color(1, back);
        combo->set_color(3, back);
        combo->set_color(0, text);
        combo->set_color(2, text);
        return;
    }
    field->SetColor(back);
    field->Font()->SetColor(text);
}

void UpdateDesign::applyToScrollBars(TCustomGrid* grid) {
    // The track in the panels' face, the thumb standing out from it by 3:1, the arrows in the text colour.
    TColor track = hostColor(1);
    grid->SetScrollBarColors(track, standingOut(track, hostColor(10), 3.2), hostColor(10));
}

void UpdateDesign::applyToTreeGrid(ZK_tree_grid* grid) {
    // Colour set index by Pelorin's colour index.
    static const std::pair<int, int> slots[] = {{0, 4},  {1, 5},  {13, 8}, {12, 9}, {2, 11},
                                                {3, 12}, {4, 16}, {6, 18}, {5, 17}, {7, 13},
                                                {9, 15}, {8, 14}, {11, 7}, {15, 6}};
    ZK_Colors colors;
    colors.Assign(grid->Colors());
    for (auto [slot, index] : slots)
        colors.setColor(slot, hostColor(index));
    grid->setColors(&colors);
    // The text elements it draws with; shared, so every grid of the same table follows.
    if (ZK_text_elem_table* elems = grid->TextElemTable()) {
        // Read-only cells take the panel colour, dark in a dark theme: their text takes the header's
        // text colour, made to be read on Pelorin's panels, instead of staying black on it.
        if (elems->size() > TE_READONLY) {
            (*elems)[TE_READONLY].back_color = hostColor(1);
            (*elems)[TE_READONLY].text_color = hostColor(10);
        }
        // Ordinary (editable) cells lie on the grid's background, dark in a dark theme, with the text
        // colour made for it: a white cell glares in a dark window and hides light text.
        if (elems->size() > TE_NORMAL) {
            (*elems)[TE_NORMAL].back_color = hostColor(6);
            (*elems)[TE_NORMAL].text_color = hostColor(10);
        }
        if (elems->size() > TE_FIXED)
            (*elems)[TE_FIXED].text_color = hostColor(10);
        // A text across a row (a list's "No data") stands on the read-only cells' panel colour.
        if (elems->size() > TE_ROW_TEXT)
            (*elems)[TE_ROW_TEXT].text_color = hostColor(10);
        // The current and selected rows are painted in Pelorin's focus and selection colours, dark in a
        // dark theme: their text takes its text colour too.
        for (int e : {TE_FOCUSED, TE_SELECTED})
            if (elems->size() > size_t(e))
                (*elems)[size_t(e)].text_color = hostColor(10);
    }
    grid->Invalidate();
}

// Painting of the custom buttons. States: 2 normal, 3 hot, 4 pressed, 6 checked, 7 checked and pressed.

void UpdateDesign::drawArrow(ZK_custom_button* b, TCanvas* canvas, bool over) {
    TRect zone = dropZone(b);
    TRect r = b->ClientRect();
    int left, top;
    if (b->Vertical) { // centred across (horizontally) and along the zone (vertically)
        left = (r.left + r.right - 5) / 2;
        top = (zone.top + zone.bottom - 4) / 2;
    } else {
        left = (zone.left + zone.right - 5) / 2;
        top = (r.top + r.bottom - 4) / 2;
    }
    ribbonSkin_->DrawArrowDown(canvas, TRect(left, top, left + 5, top + 4), over ? 4 : 3);
}

void UpdateDesign::draw_normal(ZK_custom_button* b, TCanvas* canvas) {
    if (!ribbonSkin_)
        return;
    TRect r = b->ClientRect();
    if (b->Separator()) {
        if (b->Vertical)
            ribbonSkin_->DrawSeparator(canvas, TRect(r.left, r.top + 2, r.right, r.bottom - 2));
        else
            ribbonSkin_->DrawSeparator(canvas, TRect(r.left + 2, r.top, r.right - 2, r.bottom));
        return;
    }
    if (b->Down() && (b->Enabled() || b->DownWhenDisabled))
        ribbonSkin_->DrawLargeButton(canvas, r, 7);
    if (hasMenu(b))
        drawArrow(b, canvas, b->in_drop_down_zone());
}

void UpdateDesign::draw_hover(ZK_custom_button* b, TCanvas* canvas) {
    if (!ribbonSkin_)
        return;
    TRect r = b->ClientRect();
    bool over = b->in_drop_down_zone();
    int whole = b->Down() ? 6 : 2;
    int main = b->Down() ? 6 : (over ? 3 : 2);
    int drop = over ? 2 : 3;
    if (!hasMenu(b)) {
        ribbonSkin_->DrawSmallButton(canvas, r, whole);
        return;
    }
    if (b->WholeBtnDropDown) {
        ribbonSkin_->DrawSmallButton(canvas, r, whole);
    } else if (b->Vertical) {
        ribbonSkin_->DrawLargeButtonGlyph(canvas, mainPart(b), main);
        ribbonSkin_->DrawLargeButtonDropButton(canvas, dropZone(b), drop);
    } else {
        ribbonSkin_->DrawSmallButton(canvas, r, whole);
        ribbonSkin_->DrawSmallButtonGlyph(canvas, mainPart(b), main);
        ribbonSkin_->DrawSmallButtonDropButton(canvas, dropZone(b), drop);
    }
    drawArrow(b, canvas, over);
}

void UpdateDesign::draw_down(ZK_custom_button* b, TCanvas* canvas) {
    if (!ribbonSkin_)
        return;
    TRect r = b->ClientRect();
    bool over = b->in_drop_down_zone();
    if (!hasMenu(b)) {
        ribbonSkin_->DrawSmallButton(canvas, r, 4);
        return;
    }
    if (b->WholeBtnDropDown) {
        ribbonSkin_->DrawSmallButton(canvas, r, 4);
    } else if (b->Vertical) {
        ribbonSkin_->DrawLargeButtonGlyph(canvas, mainPart(b), over ? 3 : 4);
        ribbonSkin_->DrawLargeButtonDropButton(canvas, dropZone(b), over ? 4 : 3);
    } else {
        ribbonSkin_->DrawSmallButtonGlyph(canvas, mainPart(b), over ? 3 : 4);
        ribbonSkin_->DrawSmallButtonDropButton(canvas, dropZone(b), over ? 4 : 3);
    }
    drawArrow(b, canvas, over);
}

} // namespace vcl_zk
