/*
 * Shows each item of a collection as a check box, with the item holding the state and the box
 * mirroring it. Boxes are made in layout(), so an item's setters must work with and without one. A
 * click travels the other way: the box's OnClick reaches checkBoxClicked, which copies the new
 * state into the item and then fires OnCheckBoxClick. Changes of font height or column count end
 * in layout(), which places the boxes and updates the content size.
 */
#include "zk/controls/Zk_check_group.h"

#include "zk/util/Zk_measure.h"
#include "zk/util/Zk_published.h"

// ---- CheckBoxItem

CheckBoxItem::CheckBoxItem(TCollection* collection) : TCollectionItem(collection) {}

// The box is created without an owner, so the item alone must free it.
CheckBoxItem::~CheckBoxItem() {
    if (checkBox_)
        checkBox_->Free();
}

void CheckBoxItem::setCaption(const UnicodeString& caption) {
    caption_ = caption;
    if (checkBox_)
        checkBox_->SetCaption(caption);
}

void CheckBoxItem::setChecked(bool checked) {
    // The field is set first, so the value survives until layout() makes a box. Without a box no
    // click is reported.
    checked_ = checked;
    if (checkBox_)
        checkBox_->SetChecked(checked); // reported as a click, as the VCL does
}

void CheckBoxItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (checkBox_)
        checkBox_->SetEnabled(enabled);
}

void CheckBoxItem::setVisible(bool visible) {
    if (visible == visible_)
        return;
    // The box is not touched here: hiding an item shifts those after it, so layout() has to apply
    // the flag along with new positions.
    visible_ = visible;
    Changed(false);
}

void CheckBoxItem::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const CheckBoxItem*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // The setters carry the values into this item's own box, if it has one; the source's box is
    // never shared.
    setCaption(other->caption_);
    setChecked(other->checked_);
    setEnabled(other->enabled_);
    setVisible(other->visible_);
}

const TClassInfo& CheckBoxItem::StaticClassInfo() {
    using I = CheckBoxItem;
    TPropInfo caption = Published<I>::Base("Caption", &TypeInfoUnicodeString);
    caption.GetStr = [](const TObject& o) {
        return static_cast<const I&>(o).Caption();
    };
    caption.SetStr = [](TObject& o, const UnicodeString& v) {
        static_cast<I&>(o).setCaption(v);
    };
    static const TClassInfo info(
        "CheckBoxItem", &TCollectionItem::StaticClassInfo(),
        {caption,
         zk_bool<I>(
             "Checked", false, [](const I& i) { return i.Checked(); }, [](I& i, bool v) { i.setChecked(v); }),
         zk_bool<I>(
             "Enabled", true, [](const I& i) { return i.Enabled(); }, [](I& i, bool v) { i.setEnabled(v); }),
         zk_bool<I>(
             "Visible", true, [](const I& i) { return i.Visible(); },
             [](I& i, bool v) { i.setVisible(v); })});
    return info;
}

// ---- CheckBoxCollection

CheckBoxCollection::CheckBoxCollection(ZK_check_group* group)
    : ZK_group_items(ItemClass<CheckBoxItem>(), group) {}

const TClassInfo& CheckBoxCollection::StaticClassInfo() {
    static const TClassInfo info("CheckBoxCollection", &TCollection::StaticClassInfo());
    return info;
}

// ---- ZK_check_group

ZK_check_group::ZK_check_group(TComponent* owner)
    : ZK_items_group(owner), checkBoxes_(std::make_unique<CheckBoxCollection>(this)) {}

ZK_check_group::~ZK_check_group() {
    // The collection lets go of the group before member destruction deletes the items, so their
    // removal does not call into a group that is going away.
    checkBoxes_->forget_group();
}

void ZK_check_group::setCheckBoxes(const CheckBoxCollection* items) {
    checkBoxes_->Assign(items);
}

void ZK_check_group::setChecked(int index, bool checked) {
    // An index out of range is ignored here and reads as unchecked in getChecked.
    if (index >= 0 && index < checkBoxes_->Count())
        checkBoxes_->Items(index)->setChecked(checked);
}

bool ZK_check_group::getChecked(int index) const {
    return index >= 0 && index < checkBoxes_->Count() && checkBoxes_->Items(index)->Checked();
}

void ZK_check_group::setColumnCount(int count) {
    count = std::max(count, 1);
    if (count == checkBoxes_->columnCount_)
        return;
    checkBoxes_->columnCount_ = count;
    layout();
}

void ZK_check_group::fontChangedHandler() {
    // A text 16 pixels high gives lines of 23. Only the height matters to the layout, so a font
    // change that keeps it moves nothing.
    int height = zk_text_extent(Font(), u"Wy").cy + 7;
    if (height == lineHeight_)
        return;
    lineHeight_ = height;
    layout();
}

void ZK_check_group::checkBoxClicked(CheckBoxItem* item) {
    // The item is updated before the event, so a handler reading Checked gets the new state.
    item->checked_ = item->checkBox_->Checked();
    if (OnCheckBoxClick)
        OnCheckBoxClick(this, item);
}

void ZK_check_group::layout() {
    CheckBoxCollection& items = *checkBoxes_;
    int columns = std::max(items.columnCount_, 1);
    int visible = 0;
    for (int i = 0; i < items.Count(); ++i)
        visible += items.Items(i)->visible_ ? 1 : 0;
    // Rounds up: 7 visible items in 3 columns give (7 + 2) / 3 = 3 rows. With none visible it is
    // 0, but the division by rows_ below is then never reached.
    items.rows_ = (visible + columns - 1) / columns;
    int a = lineHeight_;
    // The 12 pixels taken from each column make up for the left margin added to every box.
    int w = Width() / columns - 12;
    for (int i = 0, k = 0; i < items.Count(); ++i) {
        CheckBoxItem* item = items.Items(i);
        bool made = !item->checkBox_;
        if (made)
            item->checkBox_ = new TCheckBox(nullptr);
        TCheckBox* box = item->checkBox_;
        box->SetCaption(item->caption_);
        box->SetVisible(item->visible_);
        box->SetChecked(item->checked_);
        box->SetEnabled(item->enabled_);
        if (made) // copying the item's state is no click of the user's
            box->OnClick = [this, item](TObject*) {
                checkBoxClicked(item);
            };
        if (box->Parent() != this)
            box->SetParent(this);
        if (!item->visible_)
            continue;
        // k counts visible items only, so hidden ones leave no gap. With 3 rows, k = 4 gives
        // column 1, row 1; at w = 92 and a = 20 the box stands at x = 104, y = 38.
        int column = k / items.rows_, row = k % items.rows_;
        box->SetBounds(column * w + 12, row * a + a / 2 + 8, w, a);
        ++k;
    }
    // Three rows of 20 need 60 + 10 + 20 = 90 pixels. The content is set before AdjustSize so that
    // the new size can count.
    items.set_content(visible, items.rows_ * a + a / 2 + 20);
    AdjustSize();
}

const TClassInfo& ZK_check_group::StaticClassInfo() {
    using G = ZK_check_group;
    // Only a getter is given, as the group keeps the one collection it was built with.
    TPropInfo boxes = Published<G>::Base("CheckBoxes", &TypeInfoClass);
    boxes.GetObj = [](const TObject& o) -> TObject* {
        return static_cast<const G&>(o).CheckBoxes();
    };
    static const TClassInfo info("ZK_check_group", &ZK_items_group::StaticClassInfo(),
                                 {boxes, zk_int<G>(
                                             "ColumnCount", 1, [](const G& g) { return g.getColumnCount(); },
                                             [](G& g, int v) { g.setColumnCount(v); })});
    return info;
}
