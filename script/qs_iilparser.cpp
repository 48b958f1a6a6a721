// First pass: the grammar interpreter that emits the intermediate code.
#include "script/qs_iilparser.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

#include <sys/stat.h>

#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/NativeStack.h"
#include "platform/rtl/Strings.h"
#include "script/qs_iconst.h"
#include "script/qs_iexpression.h"
#include "script/qs_ibasic.h"
#include "script/qs_icpp.h"
#include "script/qs_ijs.h"
#include "script/qs_ipascal.h"
#include "script/qs_itools.h"

namespace qs {

// A script is parsed on at most this much of the native stack (some 450 to
// 750 nested blocks, by language: far more than scripts write); deeper
// input (thousands of nested brackets) is refused with a compile error
// instead of exhausting the stack.  The rule depth only guards against
// runaway recursion; the stack decides.
constexpr int kMaxGrammarDepth = 200000;
constexpr std::uintptr_t kMaxGrammarStack = 4u << 20;
// Besides being shown to the user, this text is how ReadIntoLines tells a nesting refusal from
// other exceptions: it compares the message, so the text thrown in Run and the text compared must
// stay equal.
const char* const kNestingTooDeep = "Nesting too deep";

// The stack the grammar may take from where parsing starts: kMaxGrammarStack,
// but never more than half of what the thread has left there (a thread
// with a small stack, or a script compiled while another one runs deep),
// so that the steps after it, which recurse over what it accepted, have
// as much again.
std::uintptr_t GrammarStackAllowed() { return std::min<std::uintptr_t>(kMaxGrammarStack, rtl::NativeStackLeft() / 2); }
// Building a program takes some 14 bytes of memory per byte of its
// intermediate code (the tree read from it, then the statements), at its
// peak; the intermediate code of dense code is some 35 times its text.
constexpr uint64_t kCompileBytesPerILByte = 12;
const char* const kCompileOutOfMemory = "Out of memory: the script is too large to compile within the value budget";
const char* const kCompileStopped = "Compile stopped";

// One node of a grammar, built once by BuildGrammar from an XML element. It is a rule definition,
// a token matcher, a combinator or a reference to a rule, and every node is owned by
// TqsGrammar::elems.
struct TqsGrammarElem {
    enum Kind {
        kRuleDef, kChar, kKeyword, kIdent, kNumber, kString, kFRString, kEol, kSequence, kSwitch,
        kOptionalSwitch, kOptional, kLoop, kOptionalLoop, kRef
    };
    // Token and combinator kinds come from the tag name through KindOf. Any other tag under a rule
    // is a kRef to the rule of that name, and top-level tags are kRuleDef.
    Kind kind = kSequence;
    std::string name;       // rule name (definitions and references)
    bool hasText = false;
    std::string text;       // expected token / loop separator
    std::string textLower;  // expected token in lower case (case-sensitive grammars)
    // add names an item element emitted after a match, carrying addtext when present or else the
    // matched token. node names an element that wraps the lines emitted for the match.
    std::string add, addtext, node;
    bool hasAdd = false, hasAddText = false;
    bool hasErr = false;
    std::string errText;
    bool skip0 = false;     // char: no blanks before
    bool skip1 = false;     // loop: a failed last iteration leaves no error
    bool apart = false;     // char: not right after the same char (C's "--" is one token)
    // When this element's error is the one recorded, a loop that ran more than once drops it (see
    // RunLoop).
    bool term = false;
    // Non-owning pointers into the grammar's elems.
    std::vector<const TqsGrammarElem*> children;
    // Resolved after all rules are built, so a rule may be referenced before its definition. It is
    // null when no rule has the name, which Run raises as an invalid language.
    const TqsGrammarElem* rule = nullptr;  // references: the definition
};

struct TqsGrammar {
    // Owns the XML items that parser and types point into, so it must live as long as those
    // pointers are read.
    TqsXMLDocument doc;
    std::vector<std::unique_ptr<TqsGrammarElem>> elems;
    // The first top-level rule named program. When there is none, ReadIntoLines fails with the
    // statement-expected message.
    const TqsGrammarElem* program = nullptr;
    std::string statementExpected;  // the grammar's err3 text
    TqsXMLItem* parser = nullptr;
    // Optional types section, appended to the root of each program's intermediate code.
    TqsXMLItem* types = nullptr;
};

namespace {

// Grammars built so far, keyed by upper-case language name. The whole map is dropped when
// LanguageRegistryVersion changes, so a grammar registered again is rebuilt from its new text.
struct TGrammarCache {
    unsigned version = ~0u;
    std::map<std::string, std::shared_ptr<TqsGrammar>> byName;
};

TGrammarCache& Cache()
{
    static TGrammarCache cache;
    return cache;
}

// Maps a lower-case tag name to a token or combinator kind; any name not listed is taken as a
// reference to a rule.
TqsGrammarElem::Kind KindOf(const std::string& lower)
{
    static const std::map<std::string, TqsGrammarElem::Kind> kinds = {
        {"char", TqsGrammarElem::kChar},         {"keyword", TqsGrammarElem::kKeyword},
        {"ident", TqsGrammarElem::kIdent},       {"number", TqsGrammarElem::kNumber},
        {"string", TqsGrammarElem::kString},     {"frstring", TqsGrammarElem::kFRString},
        {"eol", TqsGrammarElem::kEol},           {"sequence", TqsGrammarElem::kSequence},
        {"switch", TqsGrammarElem::kSwitch},     {"optionalswitch", TqsGrammarElem::kOptionalSwitch},
        {"optional", TqsGrammarElem::kOptional}, {"loop", TqsGrammarElem::kLoop},
        {"optionalloop", TqsGrammarElem::kOptionalLoop},
    };
    auto it = kinds.find(lower);
    return it == kinds.end() ? TqsGrammarElem::kRef : it->second;
}

// Builds the element tree of a grammar document once, so that parsing does
// not read attribute texts again and again.
std::shared_ptr<TqsGrammar> BuildGrammar(const std::string& text)
{
    auto g = std::make_shared<TqsGrammar>();
    // The grammar text is parsed once here; the elements built below copy the attribute values, so
    // Run never reads XML.
    g->doc.LoadFromString(text);
    TqsXMLItem* root = g->doc.Root();
    // A grammar must have a parser section: it is read below and in SelectLanguage without a
    // check.
    g->parser = root->FindItem("parser");
    g->types = root->Find("types") >= 0 ? root->Items(root->Find("types")) : nullptr;
    TqsXMLItem* errors = g->parser->Find("errors") >= 0 ? g->parser->Items(g->parser->Find("errors")) : nullptr;

    std::map<std::string, TqsGrammarElem*> rules;
    std::vector<std::pair<TqsGrammarElem*, std::string>> refs;

    // Builds one element and, recursively, its children in document order. def marks a top-level
    // rule, whose tag name is then its rule name instead of a kind.
    std::function<TqsGrammarElem*(TqsXMLItem*, bool)> build = [&](TqsXMLItem* x, bool def) {
        auto e = std::make_unique<TqsGrammarElem>();
        TqsGrammarElem* p = e.get();
        g->elems.push_back(std::move(e));
        std::string lower = rtl::AnsiLowerCase(x->Name());
        p->name = lower;
        p->kind = def ? TqsGrammarElem::kRuleDef : KindOf(lower);
        p->hasText = x->PropExists("text");
        p->text = x->Prop("text");
        p->textLower = rtl::AnsiLowerCase(p->text);
        p->hasAdd = x->PropExists("add");
        p->add = x->Prop("add");
        p->hasAddText = x->PropExists("addtext");
        p->addtext = x->Prop("addtext");
        // Node names are lower-cased, so EmitNode's checks for uses and expr match whatever case
        // the grammar writes.
        p->node = rtl::AnsiLowerCase(x->Prop("node"));
        if (x->PropExists("err")) {
            p->hasErr = true;
            if (errors) {
                // err holds the name of an entry in the errors section, and that entry's text
                // attribute is the message. An unknown name leaves errText empty.
                int i = errors->Find(x->Prop("err"));
                if (i >= 0) p->errText = errors->Items(i)->Prop("text");
            }
        }
        // One attribute with two meanings by element: "0" on a char means no blank skipping, and
        // "1" on a loop means a failed last iteration leaves no error.
        std::string skip = x->Prop("skip");
        p->skip0 = skip == "0";
        p->skip1 = skip == "1";
        p->term = x->Prop("term") == "1";
        p->apart = x->Prop("apart") == "1";
        for (TqsXMLItem* c : x->Children()) p->children.push_back(build(c, false));
        if (p->kind == TqsGrammarElem::kRef) refs.emplace_back(p, lower);
        return p;
    };
    for (TqsXMLItem* x : root->Children()) {
        std::string lower = rtl::AnsiLowerCase(x->Name());
        if (lower == "parser" || lower == "types") continue;
        TqsGrammarElem* def = build(x, true);
        // When a name is defined twice, the first definition wins; the later one is still built
        // but no reference reaches it.
        if (!rules.count(lower)) rules[lower] = def;
    }
    for (auto& [e, name] : refs) {
        auto it = rules.find(name);
        e->rule = it == rules.end() ? nullptr : it->second;
    }
    auto it = rules.find("program");
    g->program = it == rules.end() ? nullptr : it->second;
    g->statementExpected = "Statement expected";
    // The err3 entry, when present, replaces the default message for unread or unmatched
    // statements.
    if (errors && errors->Find("err3") >= 0) g->statementExpected = errors->Items(errors->Find("err3"))->Prop("text");
    return g;
}

std::once_flag gGrammarsOnce;

} // namespace

TqsXMLItem* GrammarTypes(const std::shared_ptr<TqsGrammar>& g) { return g ? g->types : nullptr; }

void RegisterBuiltinGrammars()
{
    // call_once runs the four registrations once per process, even when several threads select a
    // language at the same time.
    std::call_once(gGrammarsOnce, [] {
        RegisterJScriptGrammar();
        RegisterBasicScriptGrammar();
        RegisterCppScriptGrammar();
        RegisterPascalScriptGrammar();
    });
}

TqsILParser::TqsILParser(TqsScript* AProgram) : FProgram(AProgram) {}

TqsILParser::~TqsILParser() = default;

void TqsILParser::SelectLanguage(const std::string& LangName)
{
    RegisterBuiltinGrammars();
    // Lexer settings from a previously selected language are discarded. The loop below only
    // changes what the grammar names, so anything it does not name stays at the lexer's default.
    FParser.Clear();
    FLangName = LangName;
    const std::string& text = GetLanguageGrammar(LangName);
    TGrammarCache& cache = Cache();
    // A changed registry version invalidates every cached grammar, not only LangName's.
    if (cache.version != LanguageRegistryVersion()) {
        cache.byName.clear();
        cache.version = LanguageRegistryVersion();
    }
    // Language names are cached case-insensitively: "pascalscript" and "PascalScript" share one
    // built grammar.
    std::string key = rtl::AnsiUpperCase(LangName);
    auto it = cache.byName.find(key);
    if (it == cache.byName.end()) it = cache.byName.emplace(key, BuildGrammar(text)).first;
    // Held by shared_ptr, so a grammar outlives a cache flush while parsers still use it.
    FGrammar = it->second;

    TqsXMLItem* parser = FGrammar->parser;
    int k = parser->Find("keywords");
    if (k >= 0)
        for (TqsXMLItem* w : parser->Items(k)->Children()) FParser.AddKeyword(w->Name());
    // Each child of the parser section configures the lexer by its lower-case tag name and its
    // text attribute. Flags only move away from their defaults; for example, skipeol="1" changes
    // nothing.
    for (TqsXMLItem* s : parser->Children()) {
        std::string n = rtl::AnsiLowerCase(s->Name());
        std::string v = s->Prop("text");
        if (n == "identchars") FParser.ConstructCharset(v);
        else if (n == "commentline1") FParser.SetCommentLine1(v);
        else if (n == "commentline2") FParser.SetCommentLine2(v);
        else if (n == "stringquotes") FParser.SetStringQuotes(v);
        else if (n == "hexsequence") FParser.SetHexSequence(v);
        else if (n == "skipchar") FParser.SetSkipChar(v);
        else if (n == "commentblock1") FParser.SetCommentBlock1(v);
        else if (n == "commentblock2") FParser.SetCommentBlock2(v);
        else if (n == "specstrchar") { if (v == "1") FParser.SetSpecStrChar(true); }
        else if (n == "casesensitive") { if (v == "1") FParser.SetCaseSensitive(true); }
        else if (n == "skipeol") { if (v == "0") FParser.SetSkipEOL(false); }
        else if (n == "declarevars") { if (v == "0") FNeedDeclareVars = false; }
    }
    // An extended charset lets every byte from 128 to 255 occur in identifiers, in addition to the
    // grammar's identchars.
    if (FProgram && FProgram->ExtendedCharset())
        for (int c = 128; c < 256; ++c) FParser.IdentifierCharset().set(static_cast<size_t>(c));
}

// Returns the lexer's position text for the first token at or after position, then restores the
// lexer so the caller's parse is unaffected.
std::string TqsILParser::PosAfterSkip(int position)
{
    int savePos = FParser.Position(), saveLast = FParser.LastPosition();
    FParser.SetPosition(position);
    FParser.SkipSpaces();
    std::string r = FParser.GetXYPosition();
    (void)saveLast;  // the interpreter never reads the last-token position between tokens
    FParser.SetPosition(savePos);
    return r;
}

void TqsILParser::RecordError(const TqsGrammarElem* E, int start)
{
    // Keeps the first recorded error: later failures while backtracking leave it alone unless its
    // text was empty. Elements without err record nothing.
    if (!E->hasErr || !FErrMsg.empty()) return;
    FErrMsg = E->errText;
    FErrPosText = PosAfterSkip(start);
    FErrTerm = E->term;
}

void TqsILParser::EmitItem(const std::string& name, const std::string& text, const std::string& pos)
{
    // Writes a self-closing item; for example, add="ident" on the token x gives <ident text="x"
    // pos="..."/>. The text is escaped, the position is not.
    FLines.push_back("<" + name + " text=\"" + EscapeAttribute(text) + "\" pos=\"" + pos + "\"/>");
}

// Wraps the lines emitted since mark in an element named node. The opening tag is inserted at mark
// and the closing tag appended, so what the match produced becomes its children.
void TqsILParser::EmitNode(const std::string& node, int start, size_t mark)
{
    // A uses node is not wrapped: its items are replaced by the included units' code.
    if (node == "uses") {
        EmitUses(mark);
        return;
    }
    std::string open = "<" + node + " pos=\"" + PosAfterSkip(start) + "\"";
    // An expression also records where it ends: pos is its first token and pos1 the lexer's
    // position after it.
    if (node == "expr") open += " pos1=\"" + FParser.GetXYPosition() + "\"";
    open += ">";
    if (mark > FLines.size()) mark = FLines.size();
    FLines.insert(FLines.begin() + static_cast<long>(mark), open);
    FLines.push_back("</" + node + ">");
}

void TqsILParser::EmitUses(size_t mark)
{
    if (mark > FLines.size()) mark = FLines.size();
    // The items of the uses clause, one per named unit, are taken out of FLines.
    std::vector<std::string> items(FLines.begin() + static_cast<long>(mark), FLines.end());
    FLines.resize(mark);
    // Taken from the last to the first: units appear in the reverse order
    // of the clause.
    for (size_t k = items.size(); k-- > 0;) {
        std::string unitName, unitText;
        // Units already included anywhere in this compile's chain of parsers are skipped, which
        // also stops cycles.
        if (!UnitNameOf(items[k], unitName) || !MarkUnitSeen(unitName)) continue;
        if (!ReadUnitText(unitName, unitText)) continue;
        std::vector<std::string> block = IncludedUnit(unitName, unitText);
        FLines.insert(FLines.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    }
}

bool TqsILParser::UnitNameOf(const std::string& item, std::string& unitName)
{
    TqsXMLDocument tmp;
    try {
        // The item is one self-closing element; with an XML prolog it loads as a document whose
        // root is that element.
        tmp.LoadFromString("<?xml version=\"1.0\"?>" + item);
    } catch (const rtl::Exception&) {
        return false;
    }
    // The text of the string literal, without its quotes.
    const std::string text = tmp.Root()->Prop("text");
    // Strips the first and last characters, the quotes: the text 'math' gives math. A text shorter
    // than two characters gives an empty name.
    unitName = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    return true;
}

bool TqsILParser::MarkUnitSeen(const std::string& unitName)
{
    const bool fromHost = FProgram && FProgram->OnGetUnit;
    // insert reports false for a name already present, and EmitUses then skips the unit.
    return Units().names.insert(fromHost ? rtl::AnsiUpperCase(unitName) : unitName).second;
}

std::vector<std::string> TqsILParser::IncludedUnit(const std::string& unitName, const std::string& unitText)
{
    std::vector<std::string> block;
    block.push_back("<uses unit=\"" + EscapeAttribute(unitName) + "\">");
    if (!unitText.empty()) {
        // A separate parser for the unit's text shares the program, the stack allowance, the set
        // of included units and the language, so nested units stay within the same limits.
        TqsILParser sub(FProgram);
        sub.FStackBase = FStackTop;
        sub.FStackAllowed = FStackAllowed;
        sub.FUnitName = unitName;
        sub.FSharedUnits = &Units();
        sub.SelectLanguage(FLangName);
        const bool read = sub.ReadIntoLines(unitText);
        // Runs on success too, storing the sub-parser's empty error in the program.
        sub.ReportError();
        if (read) {
            sub.MoveProgramLines(block);
        } else if (FProgram) {
            // The sub-parse stored its error in the program already.
            if (FErrMsg.empty()) {
                // The including parser adopts the unit's error only when it has none of its own.
                // Because outer levels find the error unit already set, it names the innermost
                // failing unit.
                FErrMsg = FProgram->ErrorMsg();
                FErrPosText = FProgram->ErrorPos();
            }
            if (FProgram->ErrorUnit().empty()) FProgram->SetErrorUnit(unitName);
        }
    }
    block.push_back("</uses>");
    return block;
}

std::string TqsILParser::UnitPath(const std::string& unitName) const
{
    const rtl::TStringList* inc = FProgram ? &FProgram->IncludePath() : nullptr;
    std::string path = unitName;
    // Folders are tried in order, and a folder without a trailing slash or backslash gets one.
    // When no folder holds the file, path keeps the last folder's candidate; the bare name is used
    // only when there is no include path.
    for (int i = 0; inc && i < inc->Count(); ++i) {
        std::string dir = inc->Strings(i);
        if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
        path = dir + unitName;
        if (rtl::FileExists(path)) break;
    }
    return path;
}

bool TqsILParser::ReadUnitText(const std::string& unitName, std::string& text)
{
    if (FProgram && FProgram->OnGetUnit) {
        // A host handler supplies the text. It is counted as read even when it leaves text empty,
        // and no file identity is checked.
        if (const auto handler = FProgram->OnGetUnit) handler(FProgram, unitName, text);
        return true;
    }
    const std::string path = UnitPath(unitName);
    struct stat st{};
    // A file already included under another name (same device and inode) is refused. When stat
    // fails, no identity is recorded and reading goes ahead.
    if (::stat(path.c_str(), &st) == 0 &&
        !Units().files.emplace(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)).second)
        return false;
    // A unit is a script text: a regular file within the script bound.
    try {
        // A read that runs out of memory is reported as a script too large.
        text = rtl::ReadRegularFile(path, kMaxScriptSource);
    } catch (const rtl::EOutOfMemory&) {
        throw rtl::Exception(kScriptTooLarge);
    }
    return true;
}

void TqsILParser::ReserveForILCode(std::size_t ilBytes)
{
    // Refused before any budget is taken; for example, 65 MB of intermediate code exceeds
    // kMaxILCode.
    if (static_cast<int64_t>(ilBytes) > kMaxILCode) throw rtl::Exception(kILCodeTooLarge);
    // Estimate for the tree and the statements built from the code: 1 MB of intermediate code
    // reserves 12 MB.
    const uint64_t bytes = static_cast<uint64_t>(ilBytes) * kCompileBytesPerILByte;
    try {
        qsCheckValueBudget(bytes);
    } catch (const rtl::EOutOfMemory&) {
        throw rtl::EOutOfMemory(kCompileOutOfMemory);
    }
    FCompileBytes.Set(static_cast<std::size_t>(bytes));
}

void TqsILParser::CheckStop()
{
    // The counter is masked with 0xFFF, so Terminated is polled only on every 4096th call, keeping
    // the per-step cost small.
    if ((++FSteps & 0xFFF) == 0 && FProgram && FProgram->Terminated()) throw rtl::Exception(kCompileStopped);
}

bool TqsILParser::Run(const TqsGrammarElem* E)
{
    CheckStop();
    // The current frame's address measures stack use, whichever way the stack grows.
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // At the outermost call of a top-level parse, this frame becomes the reference point, and the
    // allowance is learnt from what the thread has left.
    if (FDepth == 0 && !FStackBase) {
        FStackTop = frame;
        FStackAllowed = GrammarStackAllowed();
    } else if (FDepth == 0) {
        FStackTop = FStackBase;
    }
    const std::uintptr_t used = FStackTop > frame ? FStackTop - frame : frame - FStackTop;
    if (FDepth >= kMaxGrammarDepth || used > FStackAllowed) throw rtl::Exception(kNestingTooDeep);
    ++FDepth;
    // Restores FDepth on every exit path, including exceptions and the early returns below.
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{FDepth};

    // start is where this element's input begins and mark where its output begins. On failure the
    // lexer goes back to start, and a failing rule definition cuts its lines back to mark.
    const int start = FParser.Position();
    const size_t mark = FLines.size();
    bool matched = false;
    std::string token;
    bool isToken = false;
    using K = TqsGrammarElem;

    switch (E->kind) {
    case K::kRuleDef: matched = true; break;
    case K::kChar:
        if (!E->skip0) FParser.SkipSpaces();
        // With apart set, a char fails when the text character just before the cursor equals it.
        // Position is 1-based, so Text()[Position - 2] is that character; for example, a '-' right
        // after '-' fails.
        if (E->apart && !E->text.empty() && FParser.Position() > 1 &&
            FParser.Text()[static_cast<std::size_t>(FParser.Position() - 2)] == E->text[0]) break;
        token = FParser.GetChar();
        isToken = true;
        break;
    case K::kKeyword: token = FParser.GetWord(); isToken = true; break;
    case K::kIdent: token = FParser.GetIdent(); isToken = true; break;
    case K::kNumber: token = FParser.GetNumber(); isToken = true; break;
    case K::kString: token = FParser.GetString(); isToken = true; break;
    case K::kFRString: {
        // The literal is emitted as a designator calling Get with the literal in single quotes;
        // for example, the token abc yields a string item with text 'abc'. All six lines carry the
        // position after the literal.
        token = FParser.GetFRString();
        std::string pos = FParser.GetXYPosition();
        FLines.push_back("<dsgn pos=\"" + pos + "\">");
        FLines.push_back("<node text=\"Get\" pos=\"" + pos + "\"/>");
        FLines.push_back("<expr pos=\"" + pos + "\" pos1=\"" + pos + "\">");
        FLines.push_back("<string text=\"" + EscapeAttribute("'" + token + "'") + "\" pos=\"" + pos + "\"/>");
        FLines.push_back("</expr>");
        FLines.push_back("</dsgn>");
        isToken = true;
        break;
    }
    case K::kEol: matched = FParser.GetEOL(); break;
    case K::kSequence: matched = true; break;
    case K::kSwitch:
    case K::kOptionalSwitch:
        // Alternatives are tried in order and the first match wins. The switch's own node and add
        // are never emitted, because every path returns here.
        for (const K* c : E->children)
            if (Run(c)) return true;
        if (E->kind == K::kOptionalSwitch) return true;
        RecordError(E, start);
        return false;
    case K::kLoop:
    case K::kOptionalLoop: {
        // A failed loop, optional or not, leaves the lexer where the loop started.
        bool ok = RunLoop(E);
        if (E->kind == K::kOptionalLoop) {
            if (!ok) FParser.SetPosition(start);
            return true;
        }
        if (!ok) FParser.SetPosition(start);
        return ok;
    }
    case K::kOptional:
        // On the first failing child the lexer goes back to start, yet the optional still matches.
        for (const K* c : E->children)
            if (!Run(c)) {
                FParser.SetPosition(start);
                break;
            }
        return true;
    case K::kRef:
        if (!E->rule) throw rtl::Exception(SInvalidLanguage());
        // A reference's node, applied below, wraps the lines the referenced rule emitted, since
        // mark was taken before the rule ran.
        matched = Run(E->rule);
        break;
    }

    // A token element matches when the token is not empty and, if the element has text, equals it.
    // In case-sensitive grammars the comparison is exact against the lower-case text; otherwise
    // case is ignored.
    if (isToken) {
        if (token.empty()) matched = false;
        else if (!E->hasText) matched = true;
        else if (FParser.CaseSensitive()) matched = token == E->textLower;
        else matched = rtl::AnsiSameText(token, E->text);
    }

    // Only matched tokens move FFurthest, the rightmost point reached, which places the error when
    // the parse fails or stops early.
    if (isToken && matched && FParser.Position() > FFurthest) FFurthest = FParser.Position();
    bool ok = matched;
    if (!matched) {
        RecordError(E, start);
    } else {
        // For elements other than definitions, the node is emitted before the children run, so it
        // wraps only the token's or referenced rule's lines. Definitions are wrapped after their
        // children, below.
        if (E->kind != K::kRuleDef && !E->node.empty()) EmitNode(E->node, start, mark);
        if (E->hasAdd) {
            std::string v = E->hasAddText ? E->addtext : token;
            EmitItem(E->add, v, FParser.GetXYPosition());
        }
        // Children form a sequence: each must match, in order.
        for (const K* c : E->children)
            if (!Run(c)) {
                ok = false;
                break;
            }
    }
    if (!ok) FParser.SetPosition(start);
    if (E->kind == K::kRuleDef) {
        if (ok) {
            if (!E->node.empty()) EmitNode(E->node, start, mark);
        } else if (E->node == "uses") {
            // A failing uses rule still splices in the units its items named.
            EmitUses(mark);
        } else {
            // Any other failing rule discards what it emitted, so backtracking leaves no stray
            // lines.
            if (FLines.size() > mark) FLines.resize(mark);
        }
    }
    return ok;
}

bool TqsILParser::RunLoop(const TqsGrammarElem* E)
{
    int iterations = 0;
    int P = FParser.Position();
    bool lastOk = false;
    const char sep = E->hasText && !E->text.empty() ? E->text[0] : 0;
    for (;;) {
        ++iterations;
        int iterStart = FParser.Position();
        bool all = true;
        for (const TqsGrammarElem* c : E->children)
            if (!Run(c)) {
                all = false;
                break;
            }
        // P is where the iteration stopped, after the children that matched.
        P = FParser.Position();
        lastOk = all;
        if (!all) break;
        // With a separator, another iteration runs only after one is read; otherwise the lexer
        // returns to P. For example, for "a, b" with text ",", the second iteration reads b, finds
        // no comma and stops after b.
        if (E->hasText) {
            FParser.SkipSpaces();
            std::string ch = FParser.GetChar();
            if (ch.empty() || ch[0] != sep) {
                FParser.SetPosition(P);
                break;
            }
        }
        // An iteration that read nothing ends the loop, so children that can match empty input
        // cannot make it run forever.
        if (FParser.Position() == iterStart) break;
    }
    // After more than one iteration the loop matches despite the failing last one. That
    // iteration's error is dropped when the loop has skip="1" or the recorded error came from a
    // term element.
    if (iterations > 1) {
        FParser.SetPosition(P);
        if (E->skip1 || FErrTerm) {
            FErrMsg.clear();
            FErrPosText.clear();
            FErrTerm = false;
        }
        return true;
    }
    // A single iteration decides alone: the loop matches only if that iteration did.
    return lastOk;
}

bool TqsILParser::MakeILScript(const std::string& Text)
{
    // LoadLines runs only on success; the error is reported either way, and the lines are freed
    // even on failure.
    const bool result = ReadIntoLines(Text);
    if (result) LoadLines();
    ReportError();
    FLines.clear();
    return result;
}

bool TqsILParser::ReadIntoLines(const std::string& Text)
{
    FLines.clear();
    FErrMsg.clear();
    FErrPosText.clear();
    FErrTerm = false;
    FDepth = 0;
    FFurthest = 1;
    // Size is checked before the lexer sees the text, and the error is placed at the start.
    if (Text.size() > kMaxScriptSource) {
        FErrMsg = kScriptTooLarge;
        FErrPosText = "1:1";
        return false;
    }
    FParser.SetText(Text);
    // Language directive: "#language <name>" on the first line.
    if (!Text.empty() && Text[0] == '#') {
        // Position 2 is the character after the '#', since the lexer's positions are 1-based.
        FParser.SetPosition(2);
        std::string word = FParser.GetIdent();
        if (rtl::AnsiSameText(word, "language")) {
            size_t eol = Text.find_first_of("\r\n");
            // The language name is the rest of the first line, trimmed, from the lexer's position
            // after the word (converted to a 0-based index).
            std::string name = rtl::Trim(Text.substr(static_cast<size_t>(FParser.Position() - 1),
                                                     eol == std::string::npos ? std::string::npos
                                                                              : eol - static_cast<size_t>(FParser.Position() - 1)));
            // Selecting a language clears the lexer, so the text is set again.
            SelectLanguage(name);
            FParser.SetText(Text);
            size_t next = Text.find('\n');
            // Parsing resumes at the second line: the newline at 0-based index next is 1-based
            // position next+1, so next+2 is the character after it. A single-line text leaves
            // nothing to parse.
            FParser.SetPosition(next == std::string::npos ? static_cast<int>(Text.size()) + 1
                                                          : static_cast<int>(next) + 2);
        } else {
            // A first line starting with '#' that names no language is parsed from the start.
            FParser.SetPosition(1);
        }
    }
    bool ok = false;
    try {
        ok = FGrammar && FGrammar->program ? Run(FGrammar->program) : false;
        if (!ok && FErrMsg.empty()) {
            // A failed parse without a recorded error: report it where the
            // parser got furthest instead of counting it as a success.
            FErrMsg = FGrammar ? FGrammar->statementExpected : std::string("Statement expected");
            FErrPosText = PosAfterSkip(FFurthest);
        }
        if (ok && FErrMsg.empty()) {
            // Text the start rule left unread is a statement that could not
            // be read, not something to ignore silently.
            FParser.SkipSpaces();
            if (FParser.Position() <= FParser.Size()) {
                // Shown where reading got furthest: a statement that failed
                // part-way leaves the start rule before it, not at the fault.
                FErrMsg = FGrammar->statementExpected;
                // For example, if reading reached position 40 before a statement failed and the
                // start rule left off at 25, the error is shown at 40.
                FErrPosText = PosAfterSkip(std::max(FParser.Position(), FFurthest));
            }
        }
    } catch (const rtl::ERangeError& e) {
        // A literal the lexer refuses (a character code beyond Unicode).
        FErrMsg = e.Message();
        FErrPosText = FParser.GetXYPosition();
        ok = false;
    } catch (const rtl::Exception& e) {
        // Only nesting refusals become compile errors; others, such as a stopped compile or
        // exhausted memory, propagate.
        if (e.Message() != kNestingTooDeep) throw;
        FErrMsg = kNestingTooDeep;
        FErrPosText = FParser.GetXYPosition();
        ok = false;
    }
    // An error recorded by any element with err fails the parse, even when a later alternative
    // matched, unless a loop dropped it.
    return ok && FErrMsg.empty();
}

void TqsILParser::LoadLines()
{
    // Each line is let go as soon as it is copied, so that the lines and
    // the text never both hold the whole code.
    size_t size = 64;
    // The final size is computed first, so the text is allocated once.
    for (const std::string& l : FLines) size += l.size() + 1;
    std::string il = "<?xml version=\"1.0\"?>\n<program>\n";
    il.reserve(size);
    for (std::string& l : FLines) {
        il += l;
        il += '\n';
        std::string().swap(l);
    }
    std::vector<std::string>().swap(FLines);
    il += "</program>\n";
    // Checked against the size limit and the value budget before the XML tree is built.
    ReserveForILCode(il.size());
    FILScript.LoadFromString(il);
    // The grammar's types section is copied in as the last child of the program root.
    if (FGrammar->types) FILScript.Root()->Add()->Assign(FGrammar->types);
}

void TqsILParser::MoveProgramLines(std::vector<std::string>& to)
{
    // An included unit's lines become a program element spliced into the includer's lines. Its
    // types section is serialized to text, because every line is an XML fragment.
    to.push_back("<program>");
    to.insert(to.end(), std::make_move_iterator(FLines.begin()), std::make_move_iterator(FLines.end()));
    std::vector<std::string>().swap(FLines);
    if (FGrammar->types) {
        rtl::TStringStream s;
        TqsXMLWriter w(s);
        w.WriteRootItem(FGrammar->types);
        w.Flush();
        to.push_back(s.DataString());
    }
    to.push_back("</program>");
}

void TqsILParser::ReportError()
{
    // A parser without a program has nowhere to store errors. After a success, the stored message
    // and position are empty.
    if (!FProgram) return;
    FProgram->SetErrorMsg(FErrMsg);
    FProgram->SetErrorPos(FErrPosText);
}

} // namespace qs
