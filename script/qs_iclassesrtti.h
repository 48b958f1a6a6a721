// Binding module of the base classes: objects, persistents, lists, string
// lists, streams and components, with the file-mode and seek constants.
//
// The rule a caller must know: the platform's streams are not objects a
// script can hold, so scripts see them through the stream objects below
// (TStream, TFileStream, TMemoryStream); a host hands a stream of its own
// to a script by wrapping it:
//
//     qs::classes::TStream wrap(&myStream);           // borrowed, not freed
//     script->SetVariable("S", Variant::FromObject(&wrap));
//
// The module and the settings-file module (qs_iinirtti.h) join the global
// module list through qsRegisterFileModules; the GUI modules follow through
// qsRegisterBindingModules (script/gui/qs_iguimodules.h).
#pragma once

#include <functional>

#include <memory>
#include <string_view>

#include "platform/rtl/Streams.h"
#include "script/qs_xml.h"
#include "script/qs_iinterpreter.h"

namespace qs {

namespace classes {

// A script-visible stream: owns the platform stream it was created with,
// or borrows one from the host.
class TStream : public rtl::TObject {
public:
    explicit TStream(rtl::TStream* borrowed) : FStream(borrowed) {}
    explicit TStream(std::unique_ptr<rtl::TStream> owned) : FOwned(std::move(owned)), FStream(FOwned.get()) {}
    rtl::TStream& Stream() const { return *FStream; }
    const rtl::TClassInfo* ClassType() const override;

private:
    std::unique_ptr<rtl::TStream> FOwned;
    rtl::TStream* FStream;
};

class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, uint32_t mode);
    const rtl::TClassInfo* ClassType() const override;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream();
    rtl::TMemoryStream& Memory() const { return static_cast<rtl::TMemoryStream&>(Stream()); }
    const rtl::TClassInfo* ClassType() const override;
};

// Script-visible items of the script XML tree (qs_xml.h).  An item made
// with TqsXMLItem.Create owns its tree until it is put below another item;
// items reached from it (Items, Add, FindItem, Parent, Root) are views.
// Each item has at most one object, which the item records (its View): a
// subtree moves with its objects at no cost of its size.  The objects of
// the items below an item are freed before those items are (Clear,
// loading a document, freeing the tree's owner or the document).
class TqsXMLItem : public rtl::TObject {
public:
    TqsXMLItem();                                    // owns a new, empty tree
    ~TqsXMLItem() override;
    // The object that shows item: the one it has, or a new view.
    static TqsXMLItem* Of(qs::TqsXMLItem* item);
    // Frees the objects of the items below item, and item's own with self.
    static void FreeViewsBelow(qs::TqsXMLItem* item, bool self);
    // Puts child's item below this one's, at index (-1: at the end).
    void Adopt(TqsXMLItem& child, int index);
    qs::TqsXMLItem* Item() const { return FItem; }
    // Whether this object owns its item's tree (made by Create and not
    // put below another item since).
    bool OwnsTree() const { return FOwnedItem != nullptr; }
    const rtl::TClassInfo* ClassType() const override;

private:
    explicit TqsXMLItem(qs::TqsXMLItem* item);   // a view
    qs::TqsXMLItem* FItem;
    std::unique_ptr<qs::TqsXMLItem> FOwnedItem;
};

class TqsXMLDocument : public rtl::TObject {
public:
    TqsXMLDocument();
    // The objects of its items go first, then the tree.
    ~TqsXMLDocument() override;
    qs::TqsXMLDocument& Document() const { return *FDocument; }
    const rtl::TClassInfo* ClassType() const override;

private:
    std::unique_ptr<qs::TqsXMLDocument> FDocument;
};

// The members of the two XML classes (the module's dispatch for them).
Variant CallXml(rtl::TObject* Instance, const rtl::TClassInfo* ClassType, const std::string& Name,
                TqsMethodHelper* Caller);
void SetXml(rtl::TObject* Instance, const std::string& Name, const Variant& Value);
const rtl::TClassInfo& XMLItemClass();
const rtl::TClassInfo& XMLDocumentClass();

// The descriptors the module registers.
const rtl::TClassInfo& StreamClass();
const rtl::TClassInfo& FileStreamClass();
const rtl::TClassInfo& MemoryStreamClass();
const rtl::TClassInfo& StringsClass();   // "TStrings": string lists seen as the abstract base

// What an object a script creates counts in the value budget: its
// instance and its handle.
constexpr std::size_t kScriptObjectBytes = 256;

// The platform stream behind a script value (a TStream object), or
// nullptr for anything else.
rtl::TStream* StreamOf(const Variant& v);

// Reads up to count bytes as a script string, one character per byte
// (0-255), and writes back at most the string's characters, each as one
// byte; both return the number of bytes moved.  A character beyond 255
// is refused (EConvertError) before any byte is written.
// Refuses (EOutOfMemory) a text whose lines, or comma-separated items,
// would take a list past the budget of the values alive (each line costs
// the list's own bytes besides its characters), before the list changes.
void CheckLinesOf(std::string_view text);
void CheckItemsOf(std::string_view commaText);
int64_t ReadBytesAsText(rtl::TStream& s, int64_t count, std::string& text);
int64_t WriteTextAsBytes(rtl::TStream& s, const std::string& text, int64_t count);

// The whole of a file, or the rest of a stream from its position, read in
// pieces and refused with EOutOfMemory beyond what a script's text holds:
// a device or a file of the process file system, whose size is unknown
// before it is read, cannot exhaust memory.
std::string ReadFileBounded(const std::string& fileName);
std::string ReadStreamBounded(rtl::TStream& s);
// What a writer gives, to a file (replaced whole) or a stream, refused
// with the loads' "Out of memory" before anything is written once it
// passes what the loads read: a script never saves what it cannot load.
// The file must be a regular one (or new): a device or a pipe is refused
// ("Not a regular file") rather than written.
void SaveBounded(const std::string& fileName, const std::function<void(rtl::TStream&)>& write);
void SaveBounded(rtl::TStream& to, const std::function<void(rtl::TStream&)>& write);
// Refuses (EOutOfMemory) count bytes written at a memory stream's position
// that would take it past what its loads read, or the values past the
// budget, before it grows; a file stream passes.
void CheckGrowth(rtl::TStream& st, int64_t count);
// Refuses (EStreamError) a position before a stream's start.
void CheckStreamPosition(int64_t position);

} // namespace classes

class TqsClassesFunctions : public TqsRTTIModule {
public:
    explicit TqsClassesFunctions(TqsScript* AScript);

private:
    Variant CallMethod(rtl::TObject* Instance, const rtl::TClassInfo* ClassType, const std::string& MethodName,
                       TqsMethodHelper* Caller);
    Variant GetProp(rtl::TObject* Instance, const rtl::TClassInfo* ClassType, const std::string& PropName);
    void SetProp(rtl::TObject* Instance, const rtl::TClassInfo* ClassType, const std::string& PropName,
                 const Variant& Value);
};

// Appends the settings-file and base-class modules to the global module
// list (once); programs that add their modules afterwards see them.
void qsRegisterFileModules();
// Takes a module class out of the global list again (nothing once the
// list is gone at shut-down).
void qsUnregisterModule(TqsRTTIModuleClass Module);
// Appends a module class to the global list unless it is there.
void qsRegisterModule(TqsRTTIModuleClass Module);

} // namespace qs
