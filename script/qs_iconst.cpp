/*
 * Supplies the texts of script errors, each kept in a function-local static string that is built
 * on the first call and handed out by non-const reference. A caller that assigns through that
 * reference changes the text that every later call returns. C++ makes only the first-call
 * construction thread-safe, not such writes. Texts holding %s are format strings that take one
 * argument, while those ending in ": " expect a name appended.
 */
#include "script/qs_iconst.h"

namespace qs {

std::string& SLangNotFound()
{
    static std::string text = "Language '%s' not found";
    return text;
}

std::string& SInvalidLanguage()
{
    static std::string text = "Invalid language definition";
    return text;
}

std::string& SIdRedeclared()
{
    // Ends in a colon and space with no placeholder, so the identifier is joined on after it.
    static std::string text = "Identifier redeclared: ";
    return text;
}

std::string& SUnknownType()
{
    static std::string text = "Unknown type: ";
    return text;
}

std::string& SIncompatibleTypes()
{
    static std::string text = "Incompatible types";
    return text;
}

std::string& SIdUndeclared()
{
    static std::string text = "Undeclared identifier: ";
    return text;
}

std::string& SClassRequired()
{
    static std::string text = "Class type required";
    return text;
}

std::string& SIndexRequired()
{
    static std::string text = "Index required";
    return text;
}

std::string& SStringError()
{
    static std::string text = "Strings doesn't have properties or methods";
    return text;
}

std::string& SClassError()
{
    static std::string text = "Class %s does not have a default property";
    return text;
}

std::string& SArrayRequired()
{
    static std::string text = "Array type required";
    return text;
}

std::string& SVarRequired()
{
    static std::string text = "Variable required";
    return text;
}

std::string& SNotEnoughParams()
{
    static std::string text = "Not enough actual parameters";
    return text;
}

std::string& STooManyParams()
{
    static std::string text = "Too many actual parameters";
    return text;
}

std::string& SLeftCantAssigned()
{
    static std::string text = "Left side cannot be assigned to";
    return text;
}

std::string& SForError()
{
    static std::string text = "For loop variable must be numeric variable";
    return text;
}

std::string& SEventError()
{
    static std::string text = "Event handler must be a procedure";
    return text;
}

std::string& SNoObject()
{
    // Holds one %s, so it is formatted with a single argument rather than appended to.
    static std::string text = "Object is nil or freed: %s";
    return text;
}


} // namespace qs
