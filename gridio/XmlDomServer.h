// XmlDomServer: the in-process stand-in for the "Microsoft.XMLDOM"
// automation object.  It keeps of a document what the xml/ library's parser
// keeps (texts between tags, blank ones only where an element has no child
// tags, references resolved, bytes decoded as that parser decodes them),
// read in one pass into a compact tree.  Late-bound members (names
// without regard to case): document load(file) and parseError (errorCode,
// line, reason) and documentElement; nodes childNodes, attributes (Null for
// nodes that are not elements), nodeName and Text; lists length and
// item(i), counted from 0.
//
// The rule a caller must know: register once at start (InstallGridIOHooks
// does it); the objects come from rtl::CreateOleObject("Microsoft.XMLDOM").
//
//   rtl::Variant dom = rtl::CreateOleObject("Microsoft.XMLDOM");
//   dom.AsDispatch()->Call("load", {rtl::Variant("/tmp/a.xml")});
#pragma once

#include <string_view>

namespace gridio {

void RegisterXmlDomServer();

// The kind of encoding a declared name stands for, to the grid's XML
// writer and this reader alike: UTF-8, ISO-8859-1, or any other name the
// Windows ANSI page.  Names are matched without regard to case, blanks,
// '-' and '_' ("UTF8", "utf-8", "Latin1", "ISO_8859-1", ...).  The reader
// takes the UTF-8 names as UTF-8 and reads every other in the ANSI page
// (as the xml/ library does, ISO-8859-1 included: the two agree on every
// byte but 0x80..0x9F, which the writer never puts in such a file).
enum class TXMLBytes { xbUTF8, xbLatin1, xbAnsi };
TXMLBytes XMLBytesOf(std::string_view encodingName);

} // namespace gridio
