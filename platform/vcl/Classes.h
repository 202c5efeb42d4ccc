// The VCL's base classes: objects with class information, persistent objects, components with an
// owner and owned components, collections of items, and string lists.
#pragma once

#include "platform/vcl/Sysutils.h"
#include "platform/vcl/Typinfo.h"

#include <functional>
#include <memory>
#include <vector>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // Run after the whole constructor chain and before the destructor chain, as the VCL runs them
    // (through NewObject and Free).
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
    // BeforeDestruction, then the destructor.
    void Free();

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    const std::string& ClassName() const { return ClassInfo().Name(); }
    bool InheritsFrom(const TClassInfo& info) const { return ClassInfo().InheritsFrom(info); }
};

struct TObjectFree {
    void operator()(TObject* object) const {
        if (object)
            object->Free();
    }
};
template <class T> using TObjectPtr = std::unique_ptr<T, TObjectFree>;

// Constructs an object the VCL way: the constructor chain, then AfterConstruction.
template <class T, class... Args> TObjectPtr<T> NewObject(Args&&... args) {
    TObjectPtr<T> object(new T(std::forward<Args>(args)...));
    object->AfterConstruction();
    return object;
}

template <class T> void FreeAndNil(T*& object) {
    T* old = object;
    object = nullptr;
    if (old)
        old->Free();
}

// Assign between classes that cannot take each other's values.
class EConvertAssign : public EConvertError {
public:
    using EConvertError::EConvertError;
};

class TPersistent : public TObject {
public:
    // Copies the source's values; raises EConvertError when this class cannot take them.
    virtual void Assign(const TPersistent* source);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    virtual void AssignTo(TPersistent* dest) const;
};

// What a component is told about another: inserted into its owner, or going away.
enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    // Frees the owned components, then leaves the owner.
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int index) const { return components_[size_t(index)]; }
    int ComponentIndex() const;
    // An owned component by name, ignoring case; null when there is none.
    TComponent* FindComponent(const UnicodeString& name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    const UnicodeString& Name() const { return name_; }
    virtual void SetName(const UnicodeString& name) { name_ = name; }
    int32_t Tag = 0;

    // Both components are told (Notification with opRemove) when the other is freed, so that a reference
    // to a component of another owner never dangles.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    // A component that this one owns, or that asked for a free notification, is inserted or removed.
    virtual void Notification(TComponent* component, TOperation operation) {}

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    UnicodeString name_;
};

class TCollection;

class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* collection = nullptr);
    ~TCollectionItem() override;

    TCollection* Collection() const { return collection_; }
    void SetCollection(TCollection* collection);
    int Index() const;
    // Moves the item to the position (clamped); the collection is told of the new order.
    void SetIndex(int index);
    int ID() const { return id_; }
    // The item's name in editors and dialogs; the class name unless a subclass names it.
    virtual UnicodeString GetDisplayName() const;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    // Tells the collection that this item (or, with allItems, the items as a whole) changed.
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
    int id_ = 0;
};

// An owning, ordered list of items of one class.
class TCollection : public TPersistent {
public:
    using ItemFactory = std::function<TCollectionItem*(TCollection*)>;
    explicit TCollection(ItemFactory itemClass);
    template <class Item> static ItemFactory ItemClass() {
        return [](TCollection* c) -> TCollectionItem* {
            return new Item(c);
        };
    }
    ~TCollection() override;

    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int Count() const { return int(items_.size()); }
    TCollectionItem* Items(int index) const { return items_[size_t(index)]; }
    void BeginUpdate() { ++updateCount_; }
    // Ending the last update tells the collection that its items changed.
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // The item with the ID; null when there is none.
    TCollectionItem* FindItemID(int id) const;
    // Replaces the items by copies of the source's items (each through the item's Assign).
    void Assign(const TPersistent* source) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    // The change notification: the item that changed, or null when items were added, removed, moved or
    // changed as a whole; held back while an update is open.
    virtual void Update(TCollectionItem* item) {}
    void Changed(TCollectionItem* item = nullptr);

private:
    friend class TCollectionItem;
    // A new item of the item class, in the collection, without the change notification.
    TCollectionItem* Create();
    ItemFactory itemClass_;
    std::vector<TCollectionItem*> items_;
    int nextId_ = 0;
    int updateCount_ = 0;
};

// A collection that knows the object it belongs to (a control's columns, a form's panels).
class TOwnedCollection : public TCollection {
public:
    TOwnedCollection(TPersistent* owner, ItemFactory itemClass)
        : TCollection(std::move(itemClass)), owner_(owner) {}
    TPersistent* Owner() const { return owner_; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    TPersistent* owner_;
};

class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;
    virtual UnicodeString Get(int index) const = 0;
    virtual void Put(int index, const UnicodeString& text) = 0;
    virtual void Insert(int index, const UnicodeString& text) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    int Add(const UnicodeString& text);
    int IndexOf(const UnicodeString& text) const;
    UnicodeString operator[](int index) const { return Get(index); }
    // The lines, each ended by CR LF.
    UnicodeString Text() const;
    // Splits at CR LF, LF or CR.
    void SetText(const UnicodeString& text);
    void Assign(const TPersistent* source) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class TStringList : public TStrings {
public:
    int Count() const override { return int(lines_.size()); }
    UnicodeString Get(int index) const override { return lines_.at(size_t(index)); }
    void Put(int index, const UnicodeString& text) override { lines_.at(size_t(index)) = text; }
    void Insert(int index, const UnicodeString& text) override;
    void Delete(int index) override;
    void Clear() override { lines_.clear(); }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    std::vector<UnicodeString> lines_;
};

// The state of a form's window; kept by forms and by stored window geometry.
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
extern const TTypeInfo TypeInfoTWindowState;
