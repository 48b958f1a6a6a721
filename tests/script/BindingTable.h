// Checks a binding module's registrations against a table of classes: the
// ancestor, every declaration exactly as registered, and every property
// with its type, its setter or none, and whether it is indexed or the
// class's default property.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Strings.h"
#include "script/qs_iinterpreter.h"

namespace qstest {

struct TBoundProperty {
    const char* Name;
    bool Indexed;
    const char* Type;
    bool ReadOnly;
    bool Default;
};

struct TBoundClass {
    const char* Name;
    const char* Ancestor;
    std::vector<const char*> Declarations;
    std::vector<TBoundProperty> Properties;
};

// The member registered on the class itself (not on an ancestor); with
// registeredOnly, one the module added (a published property of the same
// name, listed first, shadows it for scripts).
inline qs::TqsCustomHelper* OwnMember(qs::TqsClassVariable* c, const std::string& name, bool registeredOnly = false)
{
    for (int i = 0; i < c->MembersCount(); ++i) {
        qs::TqsCustomHelper* m = c->Members(i);
        auto* ph = dynamic_cast<qs::TqsPropertyHelper*>(m);
        if (registeredOnly && ph && ph->IsPublished()) continue;
        if (rtl::AnsiSameText(m->Name(), name)) return m;
    }
    return nullptr;
}

// The routine name of a declaration: the word after the kind.
inline std::string DeclaredName(const std::string& decl)
{
    size_t b = decl.find(' ') + 1;
    size_t e = decl.find_first_of("(:; ", b);
    return decl.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

inline void CheckBoundClasses(qs::TqsScript& s, const std::vector<TBoundClass>& table)
{
    for (const TBoundClass& row : table) {
        qs::TqsClassVariable* c = s.FindClass(row.Name);
        ASSERT_NE(c, nullptr) << row.Name;
        EXPECT_EQ(c->Ancestor(), row.Ancestor) << row.Name;
        for (const std::string decl : row.Declarations) {
            auto* m = dynamic_cast<qs::TqsMethodHelper*>(OwnMember(c, DeclaredName(decl)));
            ASSERT_NE(m, nullptr) << row.Name << ": " << decl;
            std::string expected = decl;
            if (decl.rfind("constructor ", 0) == 0) expected = "function" + decl.substr(11) + ": Constructor";
            EXPECT_EQ(m->Syntax(), expected) << row.Name;
            EXPECT_FALSE(m->IndexMethod()) << row.Name << ": " << decl;
        }
        for (const TBoundProperty& p : row.Properties) {
            qs::TqsCustomHelper* h = OwnMember(c, p.Name, true);
            if (!h && !p.Indexed) {
                // A published property of the host class serves instead of
                // a registered one: it must be there with the same access.
                h = OwnMember(c, p.Name);
                ASSERT_NE(h, nullptr) << row.Name << "." << p.Name;
                EXPECT_EQ(h->IsReadOnly(), p.ReadOnly) << row.Name << "." << p.Name;
                continue;
            }
            ASSERT_NE(h, nullptr) << row.Name << "." << p.Name;
            EXPECT_EQ(h->IsReadOnly(), p.ReadOnly) << row.Name << "." << p.Name;
            EXPECT_TRUE(rtl::AnsiSameText(h->TypeName(), p.Type))
                << row.Name << "." << p.Name << ": " << h->TypeName();
            if (p.Indexed) {
                auto* m = dynamic_cast<qs::TqsMethodHelper*>(h);
                ASSERT_NE(m, nullptr) << row.Name << "." << p.Name;
                EXPECT_TRUE(m->IndexMethod()) << row.Name << "." << p.Name;
            } else {
                auto* ph = dynamic_cast<qs::TqsPropertyHelper*>(h);
                ASSERT_NE(ph, nullptr) << row.Name << "." << p.Name;
                EXPECT_FALSE(ph->IsPublished()) << row.Name << "." << p.Name;
            }
            EXPECT_EQ(c->DefProperty() == h, p.Default) << row.Name << "." << p.Name;
        }
    }
}

// Enumeration names stand for their positions, set names for bit masks.
inline void CheckNames(qs::TqsScript& s, const std::string& names, bool isSet)
{
    rtl::TStringList l;
    l.SetCommaText(names);
    for (int i = 0; i < l.Count(); ++i) {
        const std::string n = rtl::Trim(l.Strings(i));
        qs::TqsCustomVariable* v = s.Find(n);
        ASSERT_NE(v, nullptr) << n;
        EXPECT_EQ(v->GetValue().AsInt64(), isSet ? int64_t{1} << i : i) << n;
    }
}

} // namespace qstest
