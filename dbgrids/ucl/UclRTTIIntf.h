// The interfaces of the type-information wrappers (UclRTTI.h): one per
// kind of type, each derived interface extending the one of its base
// wrapper, each with its identifier IID.  A wrapper is reached through them
// with dynamic_cast:
//
//   auto w = ucl::TypeInfoWrapper(info);
//   if (auto* e = dynamic_cast<const ucl::IUclEnumerationTypeInfo*>(w.get())) e->IndexOfName("cpRed");
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbgrids/ucl/UclSysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace ucl {

class IUclDumpWriter;

namespace rtti_detail {
constexpr TGUID Iid(uint32_t d1) { return {d1, 0x46EA, 0x11D5, {0xB0, 0xC0, 0x48, 0x54, 0xE8, 0x25, 0xF3, 0x45}}; }
} // namespace rtti_detail

// How a property is read, written or tested for storing.  The registry
// reaches every property through functions: getters and setters are
// static methods, and a property without a stored test is stored (the
// constant True).
enum class TUclPropSpecKind { pskNone, pskStaticMethod, pskVirtualMethod, pskField, pskConstant };

class IUclPropInfo;
class IUclEventParamInfo;

// The dump and declaration writers every type wrapper has.
class IUclBaseInfo {
public:
    virtual ~IUclBaseInfo() = default;
    virtual void WriteDump(IUclDumpWriter& dest) const = 0;
    virtual void WriteDeclaration(IUclDumpWriter& dest) const = 0;
};

// The operations of each interface follow the order of its wrapper's
// members; wrappers of further types come back as new objects the caller
// owns.
class IUclTypeInfo : public virtual IUclBaseInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5220);
    virtual std::string Name() const = 0;
    // The platform keeps a type's data in its record: TypeData and
    // TypeInfo answer the same record.
    virtual const rtl::TTypeInfo* TypeData() const = 0;
    virtual const rtl::TTypeInfo* TypeInfo() const = 0;
    virtual rtl::TTypeKind TypeKind() const = 0;
};

class IUclOrdinalTypeInfo : public virtual IUclTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5221);
    virtual rtl::TOrdType OrdinalType() const = 0;
};

class IUclOrdinalRangeTypeInfo : public virtual IUclOrdinalTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5222);
    virtual int64_t MinValue() const = 0;
    virtual int64_t MaxValue() const = 0;
};

class IUclEnumerationTypeInfo : public virtual IUclOrdinalRangeTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5223);
    // The enumeration a subrange narrows; the type itself otherwise.
    virtual std::unique_ptr<IUclEnumerationTypeInfo> BaseType() const = 0;
    virtual const std::vector<std::string>& Names() const = 0;
    virtual std::string UnitName() const = 0;
    virtual int IndexOfName(const std::string& name) const = 0;
};

class IUclSetInfo : public virtual IUclOrdinalTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5224);
    virtual const IUclOrdinalRangeTypeInfo& BaseType() const = 0;
    virtual void GetAsList(const void* value, bool wantRanges, std::vector<std::string>& strings) const = 0;
    virtual void SetAsList(void* value, const std::vector<std::string>& strings) const = 0;
};

class IUclFloatInfo : public virtual IUclTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5225);
    virtual rtl::TFloatType FloatType() const = 0;
};

class IUclStringInfo : public virtual IUclTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5226);
    virtual int MaxLength() const = 0;
};

class IUclClassTypeInfo : public virtual IUclTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5228);
    virtual const rtl::TClassInfo& ClassRef() const = 0;
    // nullptr for a class without a described parent.
    virtual std::unique_ptr<IUclClassTypeInfo> Parent() const = 0;
    virtual int TotalPropertyCount() const = 0;
    virtual int PropertyCount() const = 0;
    // The own properties first, then the parent's; nullptr past the end.
    virtual std::unique_ptr<IUclPropInfo> Properties(int index) const = 0;
    // By name, case ignored, inherited ones included; nullptr when none.
    virtual std::unique_ptr<IUclPropInfo> PropNames(const std::string& name) const = 0;
    virtual std::string UnitName() const = 0;
};

class IUclEventInfo : public virtual IUclTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD522A);
    virtual rtl::TMethodKind MethodKind() const = 0;
    virtual int ParameterCount() const = 0;
    // nullptr outside 0 .. ParameterCount - 1.
    virtual std::unique_ptr<IUclEventParamInfo> Parameters(int index) const = 0;
    virtual std::string ResultTypeName() const = 0;
};

class IUclInterfaceTypeInfo : public virtual IUclTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD522B);
    // nullptr for an interface without a parent.
    virtual std::unique_ptr<IUclInterfaceTypeInfo> Parent() const = 0;
    virtual rtl::TIntfFlags Flags() const = 0;
    virtual const rtl::TTypeGuid& GUID() const = 0;
    virtual int PropertyCount() const = 0;
    virtual const std::string& UnitName() const = 0;
};

class IUclInt64Info : public virtual IUclTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD522C);
    virtual int64_t MinValue() const = 0;
    virtual int64_t MaxValue() const = 0;
};

class IUclDynArrayInfo : public virtual IUclTypeInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD522E);
    virtual int ElementSize() const = 0;
    // nullptr when the element type is not described.
    virtual std::unique_ptr<IUclTypeInfo> ElementType() const = 0;
    virtual bool ElementsNeedCleanup() const = 0;
    virtual int VarType() const = 0;
    virtual const std::string& UnitName() const = 0;
};

// Property and parameter wrappers have no dump operations.
class IUclPropInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5227);
    virtual ~IUclPropInfo() = default;
    virtual const rtl::TPropInfo& PropInfo() const = 0;
    virtual std::unique_ptr<IUclTypeInfo> PropType() const = 0;
    // The raw access values.
    virtual uint64_t Reader() const = 0;
    virtual uint64_t Writer() const = 0;
    virtual uint64_t StoredProc() const = 0;
    virtual int32_t Index() const = 0;
    virtual int32_t Default() const = 0;
    // The property's place in its declaring class's list (ancestors' first).
    virtual int NameIndex() const = 0;
    virtual const std::string& Name() const = 0;
    virtual TUclPropSpecKind ReaderType() const = 0;
    virtual TUclPropSpecKind WriterType() const = 0;
    virtual TUclPropSpecKind StoredType() const = 0;
    virtual uint64_t ReaderValue() const = 0;
    virtual uint64_t WriterValue() const = 0;
    virtual uint64_t StoredValue() const = 0;
    // The platform's stored test on the instance.
    virtual bool IsStored(const rtl::TObject* instance) const = 0;
    virtual bool HasDefault() const = 0;
    virtual bool HasIndex() const = 0;
};

class IUclEventParamInfo {
public:
    static constexpr TGUID IID = rtti_detail::Iid(0x7DAD5229);
    virtual ~IUclEventParamInfo() = default;
    virtual rtl::TParamFlags Flags() const = 0;
    virtual const std::string& Name() const = 0;
    virtual int RecSize() const = 0;
    virtual const std::string& TypeName() const = 0;
    virtual const rtl::TParamInfo& Param() const = 0;
};

} // namespace ucl
