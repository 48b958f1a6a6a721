// Expression trees: operands and operators built in source order with an
// operator-precedence algorithm, typed by Finalize and evaluated over
// Variants with the platform's Variant arithmetic and comparisons.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "script/qs_iinterpreter.h"

namespace qs {

enum TqsOperatorType {
    opNone, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opMinus, opOr, opXor, opMul,
    opDivFloat, opDivInt, opMod, opAnd, opShl, opShr, opLeftBracket, opRightBracket, opNot, opUnMinus,
    opIn, opIs
};

// Texts longer than this many bytes are refused with EOutOfMemory (a
// doubling loop would otherwise exhaust memory).
constexpr size_t kMaxScriptText = 64u << 20;

// The bytes all texts and arrays of the process may hold together (about
// a gigabyte; a host may set another figure).  A script that would make a
// value beyond it gets "Out of memory", which its try statement catches,
// instead of the process taking its last memory.
int64_t qsValueBudget();
void qsSetValueBudget(int64_t bytes);
// Refuses with EOutOfMemory a new text or array of this many bytes that
// would take the values alive past the budget.  Before refusing, the
// values that routines of this thread keep between calls are given back.
void qsCheckValueBudget(uint64_t bytes);
// Gives the parameters and locals of every script routine of this thread
// that no call is using their fresh values (TqsProcVariable::ResetValues)
// when together they give back at least bytes; none otherwise.  Whether
// any was reset.
bool qsReleaseIdleRoutineValues(uint64_t bytes);
// Refuses a text of this many bytes: longer than one script text may be,
// or past the budget.
void qsCheckTextBytes(uint64_t bytes);
// Room the budget gives except and finally blocks above the budget: the
// handler that reports "Out of memory" can always make its message and the
// few values it needs.
constexpr int64_t kHandlerAllowance = int64_t{16} << 20;
// While the object lives, the budget on this thread is the budget plus
// kHandlerAllowance (an except block runs under one).  The margin is the
// same however deep handlers nest: a routine calling itself from its own
// except block gains nothing per level.
class TqsHandlerAllowance {
public:
    TqsHandlerAllowance();
    ~TqsHandlerAllowance();
    TqsHandlerAllowance(const TqsHandlerAllowance&) = delete;
    TqsHandlerAllowance& operator=(const TqsHandlerAllowance&) = delete;

private:
    int64_t FOuter;
};

// A script's try statement answered the budget's refusal ("Out of memory"):
// until the values held leave 64 KB of the budget free, the script's code
// has the margin of an except block (kHandlerAllowance), so that what
// follows its try can use a few values before it frees what it holds.  The
// margin is given once (a refusal within it gives none more); except and
// finally blocks then have theirs above it.
void qsRefusalAnswered();

// While the object lives, nothing this thread makes is refused by the
// budget: for the interpreter's own values of a bounded size that must not
// fail (the error's class and message an except block is given).
class TqsBudgetExempt {
public:
    TqsBudgetExempt();
    ~TqsBudgetExempt();
    TqsBudgetExempt(const TqsBudgetExempt&) = delete;
    TqsBudgetExempt& operator=(const TqsBudgetExempt&) = delete;

private:
    int64_t FOuter;
};

// A call of a host member (built-in function, method or property) checked
// as a whole: whatever it made (its result, a var argument it filled, the
// content of an object) must fit the value budget when it returns, so a
// built-in that makes a value cannot forget to ask.  Created before the
// call; Check() after it refuses with EOutOfMemory, once idle routines
// gave back what they could, when the call grew the values held past the
// budget.
class TqsCallBudget {
public:
    TqsCallBudget();
    void Check() const;

private:
    int64_t FHeldBefore;
};

// acc := acc + tail ("+"), or acc := acc & tail ("&", strCat): the value,
// kind and errors those operators give, with texts appended in place where
// acc's text is not shared.
void qsAppendValue(Variant& acc, const Variant& tail, bool strCat);

class TqsExpressionNode : public TqsCustomVariable {
public:
    TqsExpressionNode() : TqsCustomVariable("", fvtVariant, "") {}
    ~TqsExpressionNode() override;
    virtual int Priority() const = 0;
    // A binary operator evaluated as "left, then combine with the right":
    // chains of them down the left side are evaluated in a loop.
    virtual bool Chains() const { return false; }
    // The node's value from its left operand's value (chaining nodes).
    virtual Variant Combine(Variant left) { return left; }
    void AddNode(TqsExpressionNode* node);
    void RemoveNode(TqsExpressionNode* node);
    TqsExpressionNode* FLeft = nullptr;
    TqsExpressionNode* FRight = nullptr;
    TqsExpressionNode* FParent = nullptr;
};

class TqsOperandNode : public TqsExpressionNode {
public:
    explicit TqsOperandNode(const Variant& value);
    int Priority() const override { return 0; }
};

class TqsDesignatorNode : public TqsOperandNode {
public:
    explicit TqsDesignatorNode(TqsDesignator* d);
    ~TqsDesignatorNode() override;
    Variant GetValue() override { return FVar->GetValue(); }
    TqsDesignator* FDesignator;
    TqsCustomVariable* FVar;
};

class TqsSetNode : public TqsOperandNode {
public:
    explicit TqsSetNode(TqsSetExpression* s);
    ~TqsSetNode() override;
    Variant GetValue() override;
    TqsSetExpression* FSetExpression;
};

class TqsOperatorNode : public TqsExpressionNode {
public:
    explicit TqsOperatorNode(TqsOperatorType op) : FOp(op) {}
    int Priority() const override;
    TqsOperatorType FOp;
    bool FOptimizeInt = false;
    bool FOptimizeBool = false;
};

class TqsExpression : public TqsCustomExpression {
public:
    explicit TqsExpression(TqsScript* Script);
    ~TqsExpression() override;
    void AddConst(const Variant& Value);
    void AddDesignator(TqsDesignator* Designator);
    void AddSet(TqsSetExpression* Set);
    void AddOperator(const std::string& OpText);
    // Position text of the first type error, "" when well typed.
    std::string Finalize();
    // The operator of a compound assignment to Designator, or " ".
    char Optimize(TqsDesignator* Designator);
    // True when the expression is "Designator + a + b ..." or
    // "Designator & a & b ..." (any mix) with the assigned variable as its
    // leftmost operand; tails gets the other operands in evaluation order,
    // each with whether it joins by "&".
    bool AppendChain(TqsDesignator* Designator, std::vector<std::pair<TqsCustomVariable*, bool>>& tails) const;
    TqsCustomVariable* SingleItem() const;
    Variant GetValue() override;
    void SetValue(const Variant& value) override;

    TqsScript* Script() const { return FScript; }
    const std::string& Source() const { return FSource; }
    void SetSource(const std::string& s) { FSource = s; }
    void SetCurrentPos(const std::string& p) { FSourcePos = p; }
    TqsExpressionNode* Tree() const { return FNode; }

    // An expression holds at most this many operands and operators (some
    // thirty thousand terms, far past what scripts or the report engine
    // write), so that its tree stays shallow enough to evaluate
    // recursively on a thread's stack.
    static constexpr int kMaxItems = 60000;

private:
    void AddOperand(TqsExpressionNode* node);
    void CountItem();
    int FItemCount = 0;
    TqsExpressionNode* FCurNode;
    TqsExpressionNode* FNode;
    TqsScript* FScript;
    std::string FSource;
    bool FFinalized = false;
};

} // namespace qs
