// TqsILParser compiles a script in two passes.  The first loads a
// language's grammar document, sets the lexer up from it and parses the
// script by interpreting the grammar's rules top-down with backtracking,
// emitting the intermediate code: an XML document (root "program") whose
// elements are named by the grammar and carry the source positions of what
// they stand for.  The second pass turns the intermediate code into the
// program's items and statement tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/rtl/HeldBytes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/ScopeGuard.h"
#include "script/qs_iinterpreter.h"
#include "script/qs_iparser.h"
#include "script/qs_xml.h"

namespace qs {

struct TqsGrammar;
struct TqsGrammarElem;
class TqsExpression;
class TqsSetExpression;

enum TqsEmitOp { emNone, emCreate, emFree };

// The units one compile has included so far, shared by the parser of the
// script and the parsers of the units it includes (each unit costs one
// look-up, however many there are).  File names are kept as written and
// compared exactly, as the file system compares them; names a host supplies
// through OnGetUnit are kept in upper case.  Files are also kept by device
// and inode: one file named in several ways ("a", "./a", a link) is included
// once.
struct TqsUnitsSeen {
    struct TFileHash {
        std::size_t operator()(const std::pair<uint64_t, uint64_t>& f) const noexcept
        {
            return std::hash<uint64_t>()(f.first * 0x9E3779B97F4A7C15ull ^ f.second);
        }
    };
    std::unordered_set<std::string> names;
    std::unordered_set<std::pair<uint64_t, uint64_t>, TFileHash> files;
};

// The intermediate code of the largest script the compiler takes (4 MB)
// may be far larger; a compile, SetILCode and GetILCode refuse more than
// this, with the same error.
constexpr int64_t kMaxILCode = int64_t{64} << 20;
inline constexpr const char* kILCodeTooLarge = "Intermediate code too large (more than 64 MB)";

// Compiling takes some 150 bytes of memory per byte of script text (the
// intermediate code, then the statements built from it); a longer text is
// refused with a compile error, so that a runaway script cannot take
// gigabytes.  Scripts people write stay far below it.
constexpr size_t kMaxScriptSource = 4u << 20;
inline constexpr const char* kScriptTooLarge = "Script too large (more than 4 MB)";

class TqsILParser {
public:
    explicit TqsILParser(TqsScript* AProgram);
    ~TqsILParser();

    // Loads and applies a grammar; raises for an unknown language.
    void SelectLanguage(const std::string& LangName);
    // First pass: fills ILScript; true on success.  Sets the program's
    // ErrorMsg and ErrorPos in every case.
    bool MakeILScript(const std::string& Text);
    // Second pass: builds the program from ILScript.
    void ParseILScript();
    // A designator for a "dsgn" element (also used at run time to resolve
    // late-bound designators).
    TqsDesignator* DoDesignator(TqsXMLItem* Element, TqsScript* Program, TqsEmitOp EmitOp);
    // Builds a late-bound designator's steps when it is first evaluated: a
    // member that still cannot be found is an "Undeclared identifier", an
    // index of a value that has none "Array type required".
    TqsDesignator* ResolveLateDesignator(TqsXMLItem* Element, TqsScript* Program);

    // Counts, against the value budget, what building a program from this
    // many bytes of intermediate code takes (its tree, then the
    // statements), for as long as the parser lives; past the budget it
    // raises EOutOfMemory, before any of it is built.  Code larger than
    // kMaxILCode is refused first, with kILCodeTooLarge.
    void ReserveForILCode(std::size_t ilBytes);
    // Raises "Compile stopped" once the host asked the program to stop
    // (Terminate), checked every few thousand steps of either pass.
    void CheckStop();

    TqsXMLDocument& ILScript() { return FILScript; }
    TqsParser& Lexer() { return FParser; }
    const std::string& LangName() const { return FLangName; }
    bool NeedDeclareVars() const { return FNeedDeclareVars; }
    void SetNeedDeclareVars(bool v) { FNeedDeclareVars = v; }
    const std::string& UnitName() const { return FUnitName; }
    void SetUnitName(const std::string& u) { FUnitName = u; }

private:
    // --- first pass ---
    bool Run(const TqsGrammarElem* E);
    bool RunLoop(const TqsGrammarElem* E);
    void RecordError(const TqsGrammarElem* E, int start);
    std::string PosAfterSkip(int position);
    void EmitNode(const std::string& node, int start, size_t mark);
    void EmitUses(size_t mark);
    // The unit name a "file" item of a uses clause names; false for an item
    // that cannot be read.
    static bool UnitNameOf(const std::string& item, std::string& unitName);
    // Notes the unit as included; false when it was included already.
    bool MarkUnitSeen(const std::string& unitName);
    // The first pass into FLines: true when the whole text was read
    // without an error (FErrMsg and FErrPosText tell it otherwise).
    bool ReadIntoLines(const std::string& Text);
    // FLines made into ILScript, under the program element with the
    // grammar's types.
    void LoadLines();
    // FLines moved to the end of to as that program element's lines, so
    // that an including parser splices a unit's code in without writing
    // and reading it again (each level of a unit chain reads its own text
    // only once).
    void MoveProgramLines(std::vector<std::string>& to);
    // Stores FErrMsg and FErrPosText (empty after a success) in the program.
    void ReportError();
    // The lines that stand for an included unit: a "uses" element holding
    // the unit's intermediate code (empty when its parse failed, the error
    // then stored in the program).
    std::vector<std::string> IncludedUnit(const std::string& unitName, const std::string& unitText);
    // The file a unit name leads to: the first folder of the include path
    // holding it, or the name itself.
    std::string UnitPath(const std::string& unitName) const;
    // The text of a unit, from the host's OnGetUnit or from its file;
    // false for a file included already under another name.
    bool ReadUnitText(const std::string& unitName, std::string& text);
    void EmitItem(const std::string& name, const std::string& text, const std::string& pos);

    // --- second pass (qs_iilparser_il.cpp) ---
    void DoBlock(TqsXMLItem* B, TqsScript* P);
    static TqsXMLItem* TypesOf(TqsXMLItem* B);
    void DeclareRoutines(TqsXMLItem* B, TqsScript* P);
    void DeclareRoutine(TqsXMLItem* E, TqsScript* P);
    // Declarations.
    void DoVar(TqsXMLItem* E, TqsScript* P, TqsStatement* L, TqsCustomVariable* routine);
    // The "array" and "init" elements that belong to a declared name (the
    // first of each).
    struct TVarExtras {
        TqsXMLItem* arrayEl = nullptr;
        TqsXMLItem* initEl = nullptr;
        void Take(TqsXMLItem* x);
    };
    void DeclareVar(TqsXMLItem* E, const std::vector<TqsXMLItem*>& ch, int i, const std::string& typeName,
                    const TVarExtras& extras, TqsScript* P, TqsStatement* L, TqsCustomVariable* routine);
    std::vector<int32_t> ArrayBounds(TqsXMLItem* arrayEl, TqsScript* P);
    Variant DeclaredArray(const std::string& name, const std::vector<int32_t>& bounds);
    void SetParamDefault(TqsParamItem* prm, TqsXMLItem* X, TqsScript* P);
    void DoConst(TqsXMLItem* E, TqsScript* P);
    // Statements, one step per kind of element.
    void DoStatement(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void ReleaseConverted(TqsXMLItem* E, const std::string& AKind);
    void DoStatements(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoAssign(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void AddAssignment(const std::string& text, const std::string& target, const std::string& pos, TqsXMLItem* X,
                       TqsScript* P, TqsStatement* L);
    void DoCall(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoIf(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    TqsIfStmt* DoElseIf(TqsXMLItem* E, TqsScript* P, TqsIfStmt* Before);
    TqsIfStmt* AddIf(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoCase(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoFor(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoVbFor(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoCppFor(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    TqsCustomVariable* ForVariable(TqsXMLItem* v, TqsScript* P);
    TqsExpression* ForBound(TqsXMLItem* X, TqsCustomVariable* var, TqsScript* P);
    void DoWhile(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoRepeat(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoTry(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoBreak(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoContinue(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoExit(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoReturn(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoWith(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoDelete(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoUses(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoVarStmt(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoConstStmt(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    void DoRoutineBody(TqsXMLItem* E, TqsScript* P, TqsStatement* L);
    // Expressions.
    TqsExpression* DoExpression(TqsXMLItem* E, TqsScript* P);
    void AddExprItems(TqsExpression* Expr, TqsXMLItem* E, TqsScript* P);
    TqsSetExpression* DoSet(TqsXMLItem* E, TqsScript* P);
    // Designators: what a step decided about the elements after it.
    enum class TStepResult {
        Next,    // go on with the next element
        Stop,    // no further element is read
        Done,    // the designator is complete as it stands
        ByType,  // the member is resolved by the type just found
    };
    struct TDsgnBuild;
    TStepResult FirstDsgnStep(TDsgnBuild& b, const std::string& T, const std::string& pos, TqsEmitOp EmitOp);
    TStepResult MemberStep(TDsgnBuild& b, size_t i, const std::string& T, const std::string& pos);
    TStepResult VariantMemberStep(TDsgnBuild& b, size_t i, TqsCustomVariable* R, const std::string& T,
                                  const std::string& pos, TqsVarType& rt, std::string& rtn);
    void AutomationSteps(TDsgnBuild& b, size_t i);
    void KeepVariantBindings(TDsgnBuild& b, TqsEmitOp EmitOp);
    TStepResult ClassMemberStep(TDsgnBuild& b, TqsCustomVariable* R, const std::string& T, const std::string& pos,
                                const std::string& rtn);
    TqsDesignator* FinishDesignator(TDsgnBuild& b, TqsEmitOp EmitOp);
    [[noreturn]] void NothingToBind(const std::string& T);
    TqsCustomVariable* FindVar(const std::string& Name, TqsScript* P);
    std::string ResolveTypeName(const std::string& Name, TqsVarType& Typ, TqsScript* P);
    void CheckRedeclared(const std::string& Name, TqsScript* P);
    void MatchArguments(TqsDesignator* D, TqsScript* P);
    bool WithLookup(TqsDesignator* D, TqsXMLItem* Element, const std::string& T, TqsScript* P,
                    const std::string& pos, bool& done);
    void SetPos(TqsXMLItem* E);
    template <typename S>
    S* NewStmt(TqsXMLItem* E, TqsScript* P);
    [[noreturn]] void Error(const std::string& Msg);
    // Counts one level of the conversion's recursion; the outermost level
    // learns the stack it may take.
    [[nodiscard]] rtl::TCountOnExit<int> EnterNesting();

    std::string FErrorPos;
    std::shared_ptr<TqsGrammar> FGrammar;
    TqsXMLDocument FILScript;
    std::string FLangName;
    bool FNeedDeclareVars = true;
    TqsParser FParser;
    TqsScript* FProgram;
    TqsXMLItem* FProgRoot = nullptr;
    TqsXMLItem* FProgTypes = nullptr;  // the "types" element of FProgRoot
    std::string FUnitName;
    bool FResolvingLate = false;   // inside ResolveLateDesignator: nothing is left for later
    // The units included: this parser's own set, or for the parser of an
    // included unit (FSharedUnits set) the set of the parser including it.
    TqsUnitsSeen FOwnUnits;
    TqsUnitsSeen* FSharedUnits = nullptr;
    TqsUnitsSeen& Units() { return FSharedUnits ? *FSharedUnits : FOwnUnits; }
    struct TWithEntry {
        std::string Name;
        TqsWithStmt* Stmt;
    };
    std::vector<TWithEntry> FWithList;

    rtl::THeldShare FCompileBytes;
    unsigned FSteps = 0;

    // First-pass state.
    std::vector<std::string> FLines;
    std::string FErrMsg;
    std::string FErrPosText;
    bool FErrTerm = false;
    int FDepth = 0;
    std::uintptr_t FStackTop = 0;   // where the outermost grammar rule's frame lies
    // For the parser of an included unit: the including parser's stack top,
    // so that a chain of units shares one stack budget.
    std::uintptr_t FStackBase = 0;
    // The stack the grammar rules may take, learnt where parsing starts.
    std::uintptr_t FStackAllowed = 0;
    int FFurthest = 1;

    // Second-pass (and late binding) recursion: depth, where it started,
    // and the stack it may take from there.
    int FILDepth = 0;
    std::uintptr_t FILStackTop = 0;
    std::uintptr_t FILStackAllowed = 0;
};

// The compilers' error for code nested deeper than the stack they may take,
// and that stack: learnt where a compile starts.
extern const char* const kNestingTooDeep;
std::uintptr_t GrammarStackAllowed();

// Registers the four built-in grammars (JScript, BasicScript, C++Script,
// PascalScript, in this order) once; the interpreter calls it on first use.
void RegisterBuiltinGrammars();

} // namespace qs
