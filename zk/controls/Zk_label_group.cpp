/*
 * Shows rows of a title and a text, each item owning a pair of labels that layout creates when
 * they are missing. The item setters write through to existing labels and then report the change,
 * which comes back through the collection as a new layout. Layout first measures the visible
 * titles, because all rows share one title column, then places the rows and records the content
 * height for auto-sizing. Rows take their height from the font handler, so it is 0 until that has
 * run.
 */
#include "zk/controls/Zk_label_group.h"

#include "zk/util/Zk_measure.h"
#include "zk/util/Zk_published.h"

// ---- LabelItem

LabelItem::LabelItem(TCollection* collection) : TCollectionItem(collection) {}

LabelItem::~LabelItem() {
    // Layout creates the labels without an owner, so the item must free them; both are still null
    // if no layout has reached it.
    if (titleLabel_)
        titleLabel_->Free();
    if (textLabel_)
        textLabel_->Free();
}

void LabelItem::setTitle(const UnicodeString& title) {
    if (title == title_)
        return;
    title_ = title;
    if (titleLabel_)
        titleLabel_->SetCaption(title);
    Changed(false);
}

void LabelItem::setText(const UnicodeString& text) {
    if (text == text_)
        return;
    text_ = text;
    if (textLabel_)
        textLabel_->SetCaption(text);
    Changed(false);
}

void LabelItem::setVisible(bool visible) {
    if (visible == visible_)
        return;
    visible_ = visible;
    if (titleLabel_)
        titleLabel_->SetVisible(visible);
    if (textLabel_)
        textLabel_->SetVisible(visible);
    Changed(false);
}

// Copies through the setters, so labels this item already has follow the new values; the label
// objects stay with their own items.
void LabelItem::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const LabelItem*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    setTitle(other->title_);
    setText(other->text_);
    setVisible(other->visible_);
}

const TClassInfo& LabelItem::StaticClassInfo() {
    using I = LabelItem;
    auto text = [](const char* name, const UnicodeString& (I::*get)() const,
                   void (I::*set)(const UnicodeString&)) {
        TPropInfo p = Published<I>::Base(name, &TypeInfoUnicodeString);
        p.GetStr = [get](const TObject& o) {
            return (static_cast<const I&>(o).*get)();
        };
        p.SetStr = [set](TObject& o, const UnicodeString& v) {
            (static_cast<I&>(o).*set)(v);
        };
        return p;
    };
    static const TClassInfo info("LabelItem", &TCollectionItem::StaticClassInfo(),
                                 {text("Title", &I::Title, &I::setTitle), text("Text", &I::Text, &I::setText),
                                  zk_bool<I>(
                                      "Visible", true, [](const I& i) { return i.Visible(); },
                                      [](I& i, bool v) { i.setVisible(v); })});
    return info;
}

// ---- LabelCollection

LabelCollection::LabelCollection(ZK_label_group* group) : ZK_group_items(ItemClass<LabelItem>(), group) {}

const TClassInfo& LabelCollection::StaticClassInfo() {
    // ZK_group_items has no class info of its own, so TCollection is named as the parent.
    static const TClassInfo info("LabelCollection", &TCollection::StaticClassInfo());
    return info;
}

// ---- ZK_label_group

ZK_label_group::ZK_label_group(TComponent* owner)
    : ZK_items_group(owner), labels_(std::make_unique<LabelCollection>(this)) {}

// labels_ is destroyed after this body but before the base class, so the labels go while the
// control that parents them still exists.
ZK_label_group::~ZK_label_group() {
    labels_->forget_group(); // the items free their labels; no layout runs while they go
}

void ZK_label_group::setLabels(const LabelCollection* labels) {
    labels_->Assign(labels);
}

void ZK_label_group::setMaxTitleWidth(int width) {
    if (width == maxTitleWidth_)
        return;
    maxTitleWidth_ = width;
    layout();
}

void ZK_label_group::fontChangedHandler() {
    // Four pixels are added to the text height, so a 13-pixel font gives 17-pixel rows; this must
    // be set before the layout that uses it.
    lineHeight_ = zk_text_extent(Font(), u"Wy").cy + 4;
    layout();
}

void ZK_label_group::layout() {
    LabelCollection& items = *labels_;
    TFont bold;
    bold.Assign(Font());
    bold.SetStyle(TFontStyles(Font()->Style()) << fsBold);
    int visible = 0, widest = 0;
    for (int i = 0; i < items.Count(); ++i) {
        LabelItem* item = items.Items(i);
        for (TLabel** label : {&item->titleLabel_, &item->textLabel_}) {
            if (*label)
                continue;
            *label = new TLabel(nullptr);
            (*label)->SetAutoSize(false);
            (*label)->Transparent = false;
            (*label)->SetParent(this);
        }
        // Both labels on the group's colour and in its font, the title bold.
        for (TLabel* label : {item->titleLabel_, item->textLabel_}) {
            // Detached from the parent's font, so that the title can stay bold while the group's
            // font is not.
            label->SetParentFont(false);
            label->SetFont(label == item->titleLabel_ ? &bold : Font());
            label->SetColor(Color());
        }
        item->titleLabel_->SetCaption(item->title_);
        item->textLabel_->SetCaption(item->text_);
        item->titleLabel_->SetVisible(item->visible_);
        item->textLabel_->SetVisible(item->visible_);
        // Hidden items keep their labels but neither widen the title column nor take a row.
        if (item->visible_) {
            ++visible;
            widest = std::max(widest, zk_text_extent(&bold, item->title_).cx);
        }
    }
    int a = lineHeight_;
    // The widest title plus 2, up to the limit: with a limit of 120, a widest title of 70 gives 72
    // and one of 150 gives 120.
    int t = std::min(widest + 2, maxTitleWidth_);
    items.titleWidth_ = t;
    for (int i = 0, k = 0; i < items.Count(); ++i) {
        LabelItem* item = items.Items(i);
        if (!item->visible_)
            continue;
        // k counts visible rows only, so hidden items leave no gap: with a = 17 the rows start at
        // 16, 33 and 50.
        int top = k * a + a / 2 + 8;
        item->titleLabel_->SetBounds(12, top, t, a);
        // Ends 12 pixels before the right edge: with t = 72 and Width 300 the text runs from 96 to
        // 288.
        item->textLabel_->SetBounds(t + 24, top, Width() - t - 36, a);
        ++k;
    }
    // Must come before AdjustSize, which can ask CanAutoSize for this height. Two rows of 17 give
    // 34 + 8 + 20 = 62, which is 12 below the last row's end at 50.
    items.set_content(visible, visible * a + a / 2 + 20);
    AdjustSize();
}

const TClassInfo& ZK_label_group::StaticClassInfo() {
    using G = ZK_label_group;
    TPropInfo labels = Published<G>::Base("Labels", &TypeInfoClass);
    // Hands out the group's own collection, so its items are reached and changed in place.
    labels.GetObj = [](const TObject& o) -> TObject* {
        return static_cast<const G&>(o).Labels();
    };
    static const TClassInfo info(
        "ZK_label_group", &ZK_items_group::StaticClassInfo(),
        {labels, zk_int<G>(
                     "MaxTitleWidth", 120, [](const G& g) { return g.MaxTitleWidth(); },
                     [](G& g, int v) { g.setMaxTitleWidth(v); })});
    return info;
}
