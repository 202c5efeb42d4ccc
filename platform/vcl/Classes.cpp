/*
 * Implements ownership, copying and change notification for the VCL's base classes. A component
 * tells its notification partners, then frees the components it owns, then leaves its owner. Items
 * and collections are linked from both sides: an item joins or leaves through its own constructor,
 * destructor or SetCollection, and the collection reports through Changed, which stays quiet while
 * an update is open. Copying starts at Assign, and a class that does not recognise the source
 * falls back to TPersistent. String lists build their text and copy operations on the few virtual
 * methods that a subclass supplies.
 */
#include "platform/vcl/Classes.h"

#include <algorithm>
#include <iterator>

// The names stand in the order of the enumerators in the header, so wsNormal is 0 and wsMaximized
// is 2; the two lists must change together.
const TTypeInfo TypeInfoTWindowState(tkEnumeration, "TWindowState",
                                     {"wsNormal", "wsMinimized", "wsMaximized"});

// BeforeDestruction runs while the object is still whole, so its virtual calls reach the subclass,
// which they no longer do inside the base destructors. The object must come from new.
void TObject::Free() {
    BeforeDestruction();
    delete this;
}

// The local static is built on the first call, and a subclass calls its parent's function while
// building its own, so the chain is ready whatever the order in which source files are
// initialised.
const TClassInfo& TObject::StaticClassInfo() {
    static const TClassInfo info("TObject", nullptr);
    return info;
}

// ---- TPersistent

const TClassInfo& TPersistent::StaticClassInfo() {
    static const TClassInfo info("TPersistent", &TObject::StaticClassInfo());
    return info;
}

// The roles turn round here: the source gets the chance to write itself into this object. If its
// class does not override AssignTo, the base version throws.
void TPersistent::Assign(const TPersistent* source) {
    if (source) {
        source->AssignTo(this);
        return;
    }
    throw EConvertAssign(u"Cannot assign nil to a " + UnicodeString::fromUtf8(ClassName()));
}

void TPersistent::AssignTo(TPersistent* dest) const {
    throw EConvertAssign(u"Cannot assign a " + UnicodeString::fromUtf8(ClassName()) + u" to a " +
                         UnicodeString::fromUtf8(dest->ClassName()));
}

// ---- TComponent

const TClassInfo& TComponent::StaticClassInfo() {
    static const TClassInfo info("TComponent", &TPersistent::StaticClassInfo(),
                                 {Published<TComponent>::Integer("Tag", &TComponent::Tag, 0)});
    return info;
}

TComponent::TComponent(TComponent* owner) {
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent() {
    std::vector<TComponent*> notified;
    // The list is taken away first, so a Notification that calls RemoveFreeNotification does not
    // change the vector being walked.
    notified.swap(freeNotifies_);
    for (TComponent* c : notified) {
        // The partner's entry goes before the partner is told, so no pointer to this component
        // stays in its list.
        std::erase(c->freeNotifies_, this);
        c->Notification(this, opRemove);
    }
    while (!components_.empty()) {
        TComponent* last = components_.back();
        // Detaching first clears the child's owner_, so the child's destructor does not call back
        // into this list.
        RemoveComponent(last);
        last->Free();
    }
    if (owner_)
        owner_->RemoveComponent(this);
}

int TComponent::ComponentIndex() const {
    if (!owner_)
        return -1;
    auto& list = owner_->components_;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

// Only directly owned components are searched, and an empty name finds nothing, so unnamed
// components are not matched.
TComponent* TComponent::FindComponent(const UnicodeString& name) const {
    if (name.empty())
        return nullptr;
    UnicodeString wanted = name.UpperCase();
    for (TComponent* c : components_)
        if (c->name_.UpperCase() == wanted)
            return c;
    return nullptr;
}

// A component has at most one owner: the old one lets go, and is told so, before the new link is
// made. Inserting it again under the same owner moves it to the end.
void TComponent::InsertComponent(TComponent* component) {
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
}

// Takes the component out without freeing it; one that is not in the list changes nothing. The
// link is cut before Notification, so the handler sees a component with no owner.
void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it != components_.end()) {
        components_.erase(it);
        component->owner_ = nullptr;
        Notification(component, opRemove);
    }
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this)
        return;
    // Each side is entered once, so repeated requests still bring a single notification.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component)
        return;
    std::erase(freeNotifies_, component);
    std::erase(component->freeNotifies_, this);
}

// ---- collections

const TClassInfo& TCollectionItem::StaticClassInfo() {
    static const TClassInfo info("TCollectionItem", &TPersistent::StaticClassInfo());
    return info;
}

TCollectionItem::TCollectionItem(TCollection* collection) {
    // Joins without telling the collection: the item is not whole until its subclass is constructed,
    // so the collection hears of it when Add returns.
    if (collection) {
        collection_ = collection;
        // The counter only goes up, so the ID of a removed item is not handed to a later one.
        id_ = collection->nextId_++;
        collection->items_.push_back(this);
    }
}

TCollectionItem::~TCollectionItem() {
    // This is what lets Delete and Clear simply delete an item: it takes itself out of the list
    // and reports the change.
    SetCollection(nullptr);
}

UnicodeString TCollectionItem::GetDisplayName() const {
    return UnicodeString::fromUtf8(ClassName());
}

void TCollectionItem::SetIndex(int index) {
    int current = Index();
    if (current < 0)
        return;
    auto& items = collection_->items_;
    index = std::clamp(index, 0, int(items.size()) - 1);
    if (index == current)
        return;
    // The index counts positions after the removal. Moving A to 2 in A B C D leaves B C D, then
    // gives B C A D.
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    collection_->Changed();
}

void TCollectionItem::Changed(bool allItems) {
    if (collection_)
        collection_->Changed(allItems ? nullptr : this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection_ == collection)
        return;
    if (collection_) {
        // Sought from the end: a collection is emptied from its last item on, which then costs one step
        // an item, not a walk over all of them.
        auto& items = collection_->items_;
        // The base of a reverse iterator points one element further on, so the iterator is
        // advanced once before the conversion; otherwise the right-hand neighbour would be erased.
        if (auto at = std::find(items.rbegin(), items.rend(), this); at != items.rend())
            items.erase(std::next(at).base());
        collection_->Changed();
    }
    collection_ = collection;
    if (collection_) {
        id_ = collection_->nextId_++;
        collection_->items_.push_back(this);
        collection_->Changed();
    }
}

int TCollectionItem::Index() const {
    if (!collection_)
        return -1;
    auto& items = collection_->items_;
    return int(std::find(items.begin(), items.end(), this) - items.begin());
}

const TClassInfo& TCollection::StaticClassInfo() {
    static const TClassInfo info("TCollection", &TPersistent::StaticClassInfo());
    return info;
}

TCollection::TCollection(ItemFactory itemClass) : itemClass_(std::move(itemClass)) {}

TCollection::~TCollection() {
    // Runs while items_ still exists, which the items' destructors need. A subclass's Update is no
    // longer reached from here.
    Clear();
}

TCollectionItem* TCollection::Create() {
    TCollectionItem* item = itemClass_(this);
    // A factory may return an item that did not join by itself. It is attached with the update
    // count raised, and the count is lowered directly because EndUpdate would send the
    // notification that Add and Insert send later.
    if (item->collection_ != this) {
        BeginUpdate();
        item->SetCollection(this);
        --updateCount_;
    }
    return item;
}

TCollectionItem* TCollection::Add() {
    TCollectionItem* item = Create();
    Changed();
    return item;
}

TCollectionItem* TCollection::Insert(int index) {
    TCollectionItem* item = Create();
    // Create leaves the new item last, so it is lifted from there. With three items, Insert(10)
    // makes four, drops back to three and clamps 10 to 3, the end.
    items_.pop_back();
    items_.insert(items_.begin() + std::clamp(index, 0, int(items_.size())), item);
    Changed();
    return item;
}

void TCollection::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored. The outermost one reports even when
    // nothing changed.
    if (updateCount_ > 0 && --updateCount_ == 0)
        Update(nullptr);
}

void TCollection::Changed(TCollectionItem* item) {
    if (updateCount_ == 0)
        Update(item);
}

TCollectionItem* TCollection::FindItemID(int id) const {
    for (TCollectionItem* item : items_)
        if (item->id_ == id)
            return item;
    return nullptr;
}

const TClassInfo& TOwnedCollection::StaticClassInfo() {
    static const TClassInfo info("TOwnedCollection", &TCollection::StaticClassInfo());
    return info;
}

void TCollection::Delete(int index) {
    // An index outside the list throws, a negative one included, since the cast makes it huge.
    delete items_.at(size_t(index));
}

void TCollection::Clear() {
    BeginUpdate();
    while (!items_.empty())
        delete items_.back();
    EndUpdate();
}

void TCollection::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Clear would otherwise destroy the source's items before they could be copied.
    if (other == this)
        return;
    BeginUpdate();
    // Clear's own update nests inside this one, so its EndUpdate does not report; the whole copy
    // ends in one notification, or in none while a caller's update is open.
    Clear();
    for (TCollectionItem* item : other->items_)
        Add()->Assign(item);
    EndUpdate();
}

// ---- strings

const TClassInfo& TStrings::StaticClassInfo() {
    static const TClassInfo info("TStrings", &TPersistent::StaticClassInfo());
    return info;
}

const TClassInfo& TStringList::StaticClassInfo() {
    static const TClassInfo info("TStringList", &TStrings::StaticClassInfo());
    return info;
}

int TStrings::Add(const UnicodeString& text) {
    int index = Count();
    Insert(index, text);
    return index;
}

int TStrings::IndexOf(const UnicodeString& text) const {
    UnicodeString wanted = text.UpperCase();
    for (int i = 0; i < Count(); ++i)
        if (Get(i).UpperCase() == wanted)
            return i;
    return -1;
}

UnicodeString TStrings::Text() const {
    UnicodeString text;
    for (int i = 0; i < Count(); ++i)
        text += Get(i) + u"\r\n";
    return text;
}

void TStrings::SetText(const UnicodeString& text) {
    Clear();
    size_t start = 0;
    while (start < text.size()) {
        // For a, CR LF, b the break is found at 1, so "a" is added and start moves on by 2 to 3;
        // the rest, "b", has no break. A break at the very end adds no empty line, so the output
        // of Text reads back as the same lines if none of them holds a break itself.
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) {
            Add(text.substr(start));
            break;
        }
        Add(text.substr(start, end - start));
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
}

void TStrings::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TStrings*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    Clear();
    for (int i = 0; i < other->Count(); ++i)
        Add(other->Get(i));
}

void TStringList::Insert(int index, const UnicodeString& text) {
    // An index past either end moves to the nearest end; Add relies on Count() meaning append.
    lines_.insert(lines_.begin() + std::clamp(index, 0, Count()), text);
}

void TStringList::Delete(int index) {
    // The index must name an existing line, 0 to Count() - 1.
    lines_.erase(lines_.begin() + index);
}
