// Compiler and run-time message texts of the script interpreter.  They are
// process-wide values so that a host (the report engine) can replace them
// with its own texts of the same meaning at start-up.  Each is made on first
// use, so a host may replace it while the program's statics are still being
// set up (a registration run at start-up), whatever the order of linking.
#pragma once

#include <string>

namespace qs {

std::string& SLangNotFound();  // "Language '%s' not found"
std::string& SInvalidLanguage();  // "Invalid language definition"
std::string& SIdRedeclared();  // "Identifier redeclared: "
std::string& SUnknownType();  // "Unknown type: "
std::string& SIncompatibleTypes();  // "Incompatible types"
std::string& SIdUndeclared();  // "Undeclared identifier: "
std::string& SClassRequired();  // "Class type required"
std::string& SIndexRequired();  // "Index required"
std::string& SStringError();  // "Strings doesn't have properties or methods"
std::string& SClassError();  // "Class %s does not have a default property"
std::string& SArrayRequired();  // "Array type required"
std::string& SVarRequired();  // "Variable required"
std::string& SNotEnoughParams();  // "Not enough actual parameters"
std::string& STooManyParams();  // "Too many actual parameters"
std::string& SLeftCantAssigned();  // "Left side cannot be assigned to"
std::string& SForError();  // "For loop variable must be numeric variable"
std::string& SEventError();  // "Event handler must be a procedure"
std::string& SNoObject();  // "Object is nil or freed: %s"

} // namespace qs
