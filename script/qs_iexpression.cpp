/*
 * Builds, types and evaluates script expression trees, and keeps the process-wide byte budget for
 * texts and arrays. TqsExpression takes operands and operators in source order and places each by
 * priority under a sentinel root. Finalize strips that root and types every operator, and GetValue
 * then evaluates the tree, walking chains of left-grouped binary operators in loops rather than by
 * recursion. The budget functions share thread-local state: the handler budget set by
 * TqsHandlerAllowance and TqsBudgetExempt, and the answered-refusal flag that lends code the
 * handler margin until held bytes fall 64 KB below the budget.
 */
#include "script/qs_iexpression.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "script/qs_itools.h"

namespace qs {

namespace {

// Lower numbers bind tighter: unary 1, multiplicative 2, additive 3, comparisons 4, and operands
// have 0. The brackets (5, 6) and the sentinel root (7) sit above every binary operator, so the
// climb in AddOperator stops at them.
int PriorityOf(TqsOperatorType op)
{
    switch (op) {
    case opNone: return 7;
    case opGreat: case opLess: case opLessEq: case opGreatEq: case opNonEq: case opEq: case opIn: case opIs:
        return 4;
    case opPlus: case opMinus: case opOr: case opXor: return 3;
    case opMul: case opDivFloat: case opDivInt: case opMod: case opAnd: case opShl: case opShr: return 2;
    case opLeftBracket: return 6;
    case opRightBracket: return 5;
    case opNot: case opUnMinus: return 1;
    }
    return 7;
}

// Gives Null when there is no left child, as for a binary operator written with nothing before it.
Variant L(TqsExpressionNode* n)
{
    qsCheckNativeStack();
    return n->FLeft ? n->FLeft->GetValue() : Variant::Null();
}
Variant R(TqsExpressionNode* n)
{
    qsCheckNativeStack();
    return n->FRight ? n->FRight->GetValue() : Variant::Null();
}

// The value of a chaining node: the chaining nodes down its left side are
// gathered first and combined from the deepest up, so that "1 + 1 + ..."
// of any length takes no more stack than one term.
Variant EvalChain(TqsExpressionNode* top)
{
    // Trace "1 + 2 + 3", parsed as Plus(Plus(1, 2), 3): the spine is [outer, inner] and the leaf
    // is 1, so inner.Combine(1) gives 3 and outer.Combine(3) gives 6. When the left child does not
    // chain, the node combines at once without building a spine.
    TqsExpressionNode* n = top->FLeft;
    if (!n || !n->Chains()) return top->Combine(n ? n->GetValue() : Variant::Null());
    std::vector<TqsExpressionNode*> spine{top};
    for (; n && n->Chains(); n = n->FLeft) spine.push_back(n);
    Variant v = n ? n->GetValue() : Variant::Null();
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) v = (*it)->Combine(std::move(v));
    return v;
}

// Combine receives the left value already computed and only then evaluates the right operand, so
// the left side is always evaluated first; Expr sees the two values as a and b.
#define QS_BINARY_NODE(Name, Op, Expr)                                        \
    class Name : public TqsOperatorNode {                                     \
    public:                                                                   \
        Name() : TqsOperatorNode(Op) {}                                       \
        bool Chains() const override { return true; }                         \
        Variant GetValue() override { return EvalChain(this); }               \
        Variant Combine(Variant a) override                                   \
        {                                                                     \
            Variant b = R(this);                                              \
            return Expr;                                                      \
        }                                                                     \
    };

// The sentinel root that TqsExpression builds under until Finalize; its value is that of its one
// left child.
class TNoneNode : public TqsOperatorNode {
public:
    TNoneNode() : TqsOperatorNode(opNone) {}
    Variant GetValue() override { return L(this); }
};

QS_BINARY_NODE(TGreatNode, opGreat, Variant(a > b))
QS_BINARY_NODE(TLessNode, opLess, Variant(a < b))
QS_BINARY_NODE(TLessEqNode, opLessEq, Variant(a <= b))
QS_BINARY_NODE(TGreatEqNode, opGreatEq, Variant(a >= b))
QS_BINARY_NODE(TNonEqNode, opNonEq, Variant(a != b))
QS_BINARY_NODE(TEqNode, opEq, Variant(a == b))
void CheckTextLength(size_t length) { qsCheckTextBytes(length); }

// Only string results are measured; other kinds pass through. The value is returned so the call
// can wrap an expression in place.
Variant CheckedText(Variant v)
{
    if (v.IsString()) CheckTextLength(v.TextRef().size());
    return v;
}

// "+", and Basic's "&" (strCat), which joins a text with the text of any
// operand.
class TJoinNode : public TqsOperatorNode {
public:
    // Both spellings use opPlus, so typing treats "&" like "+"; Optimize and AppendChain tell them
    // apart by FStrCat.
    explicit TJoinNode(bool strCat) : TqsOperatorNode(opPlus), FStrCat(strCat) {}
    bool Chains() const override { return true; }
    Variant GetValue() override { return EvalChain(this); }
    Variant Combine(Variant a) override
    {
        Variant b = R(this);
        qsAppendValue(a, b, FStrCat);
        return a;
    }
    const bool FStrCat;
};

QS_BINARY_NODE(TMinusNode, opMinus, a - b)
QS_BINARY_NODE(TXorNode, opXor, rtl::VarXor(a, b))
QS_BINARY_NODE(TMulNode, opMul, a * b)
QS_BINARY_NODE(TDivFloatNode, opDivFloat, a / b)
QS_BINARY_NODE(TDivIntNode, opDivInt, rtl::VarIntDiv(a, b))
QS_BINARY_NODE(TModNode, opMod, rtl::VarMod(a, b))
QS_BINARY_NODE(TShlNode, opShl, rtl::VarShl(a, b))
QS_BINARY_NODE(TShrNode, opShr, rtl::VarShr(a, b))

class TOrNode : public TqsOperatorNode {
public:
    TOrNode() : TqsOperatorNode(opOr) {}
    bool Chains() const override { return true; }
    Variant GetValue() override { return EvalChain(this); }
    Variant Combine(Variant a) override
    {
        // TypeOperator sets FOptimizeBool only when both operands are typed boolean. Then a true
        // left value is the result and the right operand is never evaluated; otherwise the right
        // operand's value is returned as it is. Without the flag, both sides are evaluated and
        // combined by VarOr.
        if (FOptimizeBool) {
            if (a.IsBoolean() && a.AsBoolean()) return a;
            return R(this);
        }
        return rtl::VarOr(a, R(this));
    }
};

class TAndNode : public TqsOperatorNode {
public:
    TAndNode() : TqsOperatorNode(opAnd) {}
    bool Chains() const override { return true; }
    Variant GetValue() override { return EvalChain(this); }
    Variant Combine(Variant a) override
    {
        // Same scheme as Or: a false left value ends the evaluation and is returned.
        if (FOptimizeBool) {
            if (a.IsBoolean() && !a.AsBoolean()) return a;
            return R(this);
        }
        return rtl::VarAnd(a, R(this));
    }
};

// A "(" is normally removed when its ")" is added; one that is never closed stays in the tree and
// passes its content's value through.
class TLeftBracketNode : public TqsOperatorNode {
public:
    TLeftBracketNode() : TqsOperatorNode(opLeftBracket) {}
    Variant GetValue() override { return L(this); }
};

class TRightBracketNode : public TqsOperatorNode {
public:
    TRightBracketNode() : TqsOperatorNode(opRightBracket) {}
    Variant GetValue() override { return L(this); }
};

class TNotNode : public TqsOperatorNode {
public:
    TNotNode() : TqsOperatorNode(opNot) {}
    Variant GetValue() override { return rtl::VarNot(L(this)); }
};

class TUnMinusNode : public TqsOperatorNode {
public:
    TUnMinusNode() : TqsOperatorNode(opUnMinus) {}
    Variant GetValue() override { return -L(this); }
};

class TInNode : public TqsOperatorNode {
public:
    TInNode() : TqsOperatorNode(opIn) {}
    Variant GetValue() override
    {
        Variant a = L(this);
        // A set literal on the right is tested directly and is never built as a value.
        if (auto* s = dynamic_cast<TqsSetNode*>(FRight)) return Variant(s->FSetExpression->Check(a));
        Variant arr = R(this);
        if (!arr.IsArray()) return Variant(a == arr);
        int32_t lo = arr.LowBound(1), hi = arr.HighBound(1);
        for (int32_t i = lo; i <= hi; ++i) {
            Variant e = arr.GetElement({i});
            // Inside an array, a Null element between two others marks a range: [1, Null, 5, 9]
            // holds 1..5 and 9. With a = 7, i = 0 sees 1, Null, 5 and fails 1 <= 7 <= 5; then i +=
            // 2 and the loop's ++i move on to 9, which is not 7, so the result is false.
            if (i + 2 <= hi && arr.GetElement({i + 1}).IsNull()) {
                Variant h = arr.GetElement({i + 2});
                if (a >= e && a <= h) return Variant(true);
                i += 2;
                continue;
            }
            if (a == e) return Variant(true);
        }
        return Variant(false);
    }
};

class TIsNode : public TqsOperatorNode {
public:
    TIsNode() : TqsOperatorNode(opIs) {}
    Variant GetValue() override
    {
        rtl::TObject* obj = L(this).AsObject();
        if (!obj) return Variant(false);
        // The right operand must be a designator whose first step refers to a script class
        // variable; anything else gives false rather than an error.
        auto* d = dynamic_cast<TqsDesignatorNode*>(FRight);
        if (!d || d->FDesignator->Count() == 0) return Variant(false);
        auto* cls = dynamic_cast<TqsClassVariable*>(d->FDesignator->Step(0)->FRef);
        if (!cls) return Variant(false);
        // The class reference's own test is tried first; if it fails or there is no reference, the
        // object's inheritance is checked by class name.
        if (cls->ClassRef() && cls->ClassRef()->IsInstance(obj)) return Variant(true);
        return Variant(obj->InheritsFrom(cls->Name()));
    }
};

TqsOperatorNode* MakeOperator(const std::string& upper)
{
    // The text arrives upper-cased, so "or", "Or" and "OR" all match here. A single space names
    // the sentinel, and unknown text gives nullptr, which AddOperator reports.
    if (upper == " ") return new TNoneNode();
    if (upper == ">") return new TGreatNode();
    if (upper == "<") return new TLessNode();
    if (upper == "<=") return new TLessEqNode();
    if (upper == ">=") return new TGreatEqNode();
    if (upper == "<>") return new TNonEqNode();
    if (upper == "=") return new TEqNode();
    if (upper == "+") return new TJoinNode(false);
    if (upper == "STRCAT") return new TJoinNode(true);
    if (upper == "-") return new TMinusNode();
    if (upper == "OR") return new TOrNode();
    if (upper == "XOR") return new TXorNode();
    if (upper == "*") return new TMulNode();
    if (upper == "/") return new TDivFloatNode();
    if (upper == "DIV") return new TDivIntNode();
    if (upper == "MOD") return new TModNode();
    if (upper == "AND") return new TAndNode();
    if (upper == "SHL") return new TShlNode();
    if (upper == "SHR") return new TShrNode();
    if (upper == "(") return new TLeftBracketNode();
    if (upper == ")") return new TRightBracketNode();
    if (upper == "NOT") return new TNotNode();
    if (upper == "UNMINUS") return new TUnMinusNode();
    if (upper == "IN") return new TInNode();
    if (upper == "IS") return new TIsNode();
    return nullptr;
}

TqsVarType OperandType(const Variant& v)
{
    // Every variant kind that is not boolean, floating or text is typed as integer.
    switch (v.VarType()) {
    case rtl::varBoolean: return fvtBool;
    case rtl::varSingle: case rtl::varDouble: case rtl::varCurrency: return fvtFloat;
    case rtl::varOleStr: case rtl::varString: case rtl::varUString: return fvtString;
    default: return fvtInt;
    }
}

} // namespace

namespace {
// One figure shared by all threads, 1 << 30 bytes until a host calls qsSetValueBudget. The
// thread-local handler budget is 0 outside handlers, so the max() in BudgetRoom ignores it there.
std::atomic<int64_t> gValueBudget{int64_t{1} << 30};
// The budget an except block running on this thread may use (0: none runs).
thread_local int64_t tHandlerBudget = 0;

// Every text of the process that builds its UTF-16 units, or copies itself
// to be changed, asks the budget first.
const bool kTextGrowthChecked = (rtl::SetVariantGrowthCheck(&qsCheckValueBudget), true);
}

int64_t qsValueBudget() { return gValueBudget.load(std::memory_order_relaxed); }

void qsSetValueBudget(int64_t bytes) { gValueBudget.store(bytes, std::memory_order_relaxed); }

namespace {
// Set when a script's try statement answers the budget's refusal, until
// the values held leave kRecoveredRoom of the budget free.  The refusal
// leaves only the room the refused value did not fit in, and what the
// handler keeps (the error's class and message, what it stores) may take
// that and more: the script's next value after its try, however small,
// was refused where no try of its own answers.  Until then the script has
// the margin an except block has, the same however often it is answered;
// when the margin ends, the script has room for a few values again.
thread_local bool tAnsweredRefusal = false;
// With a 1 GiB budget, the lent margin ends once held bytes drop to 1 GiB - 64 KB or less.
constexpr int64_t kRecoveredRoom = int64_t{64} << 10;

// The budget is clamped before kHandlerAllowance is added, so the sum cannot pass INT64_MAX: 1 GiB
// gives 1 GiB + 16 MiB, and INT64_MAX gives INT64_MAX.
int64_t WithAllowance(int64_t budget) { return std::min(budget, INT64_MAX - kHandlerAllowance) + kHandlerAllowance; }

// A negative count from the platform is read as 0.
int64_t HeldBytes() { return std::max<int64_t>(rtl::VariantHeldBytes(), 0); }

// The budget of the script's code on this thread outside except and
// finally blocks: the budget, with the margin while an answered refusal
// lasts.
int64_t CodeBudget(int64_t held)
{
    // The flag is cleared here, during a later check, not when values are freed; the margin lasts
    // until some check finds held bytes at least kRecoveredRoom under the budget.
    if (tAnsweredRefusal && held <= qsValueBudget() - kRecoveredRoom) tAnsweredRefusal = false;
    return tAnsweredRefusal ? WithAllowance(qsValueBudget()) : qsValueBudget();
}

// What the budget leaves for new values: negative when the values held are
// past it.
int64_t BudgetRoom()
{
    const int64_t held = HeldBytes();
    // Outside handlers the code budget applies; inside one, the larger figure does. Example:
    // budget 1000, held 1200, no handler: room is -200, so even a request for zero bytes fails.
    return std::max(CodeBudget(held), tHandlerBudget) - held;
}
bool BudgetHasRoom(uint64_t bytes)
{
    const int64_t room = BudgetRoom();
    // Room is tested for being non-negative first, so the unsigned cast cannot wrap.
    return room >= 0 && bytes <= static_cast<uint64_t>(room);
}
// Set while idle values are being given back: a check made during that release throws at once
// instead of starting another release.
thread_local bool tReleasingIdle = false;

// What finished routines keep in their parameters and locals gives way
// to a value the running code makes; refused when that does not leave
// room for bytes more.
void ReleaseOrRefuse(uint64_t bytes)
{
    if (!tReleasingIdle) {
        rtl::TRestoreOnExit releasing(tReleasingIdle, true);
        const int64_t room = BudgetRoom();
        // The shortfall is how many bytes must be given back: room 100 with bytes 1000 gives 900,
        // and room -50 (already past the budget) with bytes 10 gives 60.
        const uint64_t shortfall = room >= 0 ? bytes - static_cast<uint64_t>(room) : bytes + static_cast<uint64_t>(-room);
        // A release alone is not enough; a fresh check decides, because what was reset may not
        // cover the request.
        if (qsReleaseIdleRoutineValues(shortfall) && BudgetHasRoom(bytes)) return;
    }
    throw rtl::EOutOfMemory("Out of memory");
}
} // namespace

void qsCheckValueBudget(uint64_t bytes)
{
    // In the common case this is a single comparison; releasing idle routine values is tried only
    // when the request does not fit.
    if (!BudgetHasRoom(bytes)) ReleaseOrRefuse(bytes);
}

TqsCallBudget::TqsCallBudget() : FHeldBefore(rtl::VariantHeldBytes()) {}

// A call that made nothing new, or freed more than it made, is never refused, even if held bytes
// were already past the budget before it. Only growth that ends past the budget asks for a release
// and may throw.
void TqsCallBudget::Check() const
{
    // The call's values are held already: they fit when no byte more is
    // past the budget.
    if (rtl::VariantHeldBytes() > FHeldBefore && !BudgetHasRoom(0)) ReleaseOrRefuse(0);
}

// Above the code's budget: a block that answers a refusal made within the
// margin still has room of its own.
TqsHandlerAllowance::TqsHandlerAllowance() : FOuter(tHandlerBudget)
{
    // The allowance is added to the code budget, not to the outer handler budget, so a nested
    // handler gets the same figure as its outer one. While a refusal is answered, the code budget
    // already includes one allowance, and the handler gets a second on top.
    tHandlerBudget = WithAllowance(CodeBudget(HeldBytes()));
}

// Restoring the saved figure lets handlers nest in stack order; objects must be destroyed in
// reverse order of creation.
TqsHandlerAllowance::~TqsHandlerAllowance() { tHandlerBudget = FOuter; }

// Only sets the flag; CodeBudget grants the margin on later checks and clears it.
void qsRefusalAnswered() { tAnsweredRefusal = true; }

// INT64_MAX makes BudgetRoom's max() pick this figure, so practically every request fits.
TqsBudgetExempt::TqsBudgetExempt() : FOuter(tHandlerBudget) { tHandlerBudget = INT64_MAX; }

TqsBudgetExempt::~TqsBudgetExempt() { tHandlerBudget = FOuter; }

void qsCheckTextBytes(uint64_t bytes)
{
    // The per-text cap of 64 MiB is checked before the shared budget and without releasing
    // anything: a longer text fails even when the budget has room.
    if (bytes > kMaxScriptText) throw rtl::EOutOfMemory("Out of memory");
    qsCheckValueBudget(bytes);
}

void qsAppendValue(Variant& acc, const Variant& tail, bool strCat)
{
    if (strCat) {
        // "&" joins a text with the text of anything; otherwise it is "+".
        if (acc.IsString()) {
            // A text accumulator takes the text form of any tail, so "n=" & 5 gives "n=5". The
            // combined length is checked before appending, so a refused join leaves acc unchanged.
            std::string text = rtl::VarToStr(tail);
            CheckTextLength(acc.TextRef().size() + text.size());
            acc.AppendText(text);
            // After the append, the result is forced to the platform's Unicode string kind,
            // whatever text kind acc started as.
            if (acc.VarType() != rtl::varUString) acc = acc.AsType(rtl::varUString);
            return;
        }
        // When acc is not text, "&" acts as "+", and a text result is measured after it is built.
        acc = CheckedText(acc + tail);
        return;
    }
    // When ConcatenatesWith allows a join in place, the combined length is checked before anything
    // is appended. Otherwise the generic "+" builds a new value, which is measured after it
    // exists.
    if (acc.ConcatenatesWith(tail)) {
        CheckTextLength(acc.TextRef().size() + tail.TextRef().size());
        acc.AppendInPlace(tail);
        return;
    }
    acc = CheckedText(acc + tail);
}

// --- nodes -------------------------------------------------------------------------

TqsExpressionNode::~TqsExpressionNode()
{
    // A long chain ("1 + 1 + ...") hangs down the left side: it is freed in
    // a loop rather than one nested call per term.
    TqsExpressionNode* left = FLeft;
    // Each left node's FLeft is detached before the node is deleted, so its own destructor finds
    // no left chain and deletes only its right subtree. Right subtrees still recurse, with depth
    // bounded by kMaxItems.
    FLeft = nullptr;
    while (left) {
        TqsExpressionNode* next = left->FLeft;
        left->FLeft = nullptr;
        delete left;
        left = next;
    }
    delete FRight;
}

void TqsExpressionNode::AddNode(TqsExpressionNode* node)
{
    // The first node added becomes the left operand and the second the right, so an operator
    // always takes its left operand first.
    if (!FLeft) FLeft = node;
    else FRight = node;
    node->FParent = this;
}

void TqsExpressionNode::RemoveNode(TqsExpressionNode* node)
{
    if (FLeft == node) FLeft = nullptr;
    if (FRight == node) FRight = nullptr;
    // Only unlinks; the caller now owns the node and must reattach it or delete it.
    node->FParent = nullptr;
}

TqsOperandNode::TqsOperandNode(const Variant& value)
{
    // A constant's script type follows its variant kind: 3 is typed int, 2.5 float and "a" string.
    FValue = value;
    FTyp = OperandType(value);
}

TqsDesignatorNode::TqsDesignatorNode(TqsDesignator* d) : TqsOperandNode(Variant::Null()), FDesignator(d)
{
    FVar = d->Kind() == dkVariable && d->RefItem() ? d->RefItem() : d;
    // GetValue reads FVar. For a variable designator with a referenced variable, that variable is
    // read directly; otherwise the designator computes the value.
    if (dynamic_cast<TqsVariableDesignator*>(d) && d->RefItem()) FVar = d->RefItem();
    else FVar = d;
    FTyp = d->Typ();
    FTypeName = d->TypeName();
}

TqsDesignatorNode::~TqsDesignatorNode() { delete FDesignator; }

TqsSetNode::TqsSetNode(TqsSetExpression* s) : TqsOperandNode(Variant::Null()), FSetExpression(s)
{
    FTyp = fvtVariant;
}

TqsSetNode::~TqsSetNode() { delete FSetExpression; }

Variant TqsSetNode::GetValue() { return FSetExpression->GetValue(); }

int TqsOperatorNode::Priority() const { return PriorityOf(FOp); }

// --- expression ----------------------------------------------------------------------

TqsExpression::TqsExpression(TqsScript* Script)
    : TqsCustomExpression("", fvtVariant, ""), FScript(Script)
{
    // The sentinel has priority 7, above every operator, so the climb in AddOperator always stops
    // beneath it. FCurNode is where the next item attaches.
    FNode = new TNoneNode();
    FCurNode = FNode;
}

TqsExpression::~TqsExpression() { delete FNode; }

void TqsExpression::CountItem()
{
    // The count is made before the node is linked, so a throw leaves the tree as it was.
    if (++FItemCount > kMaxItems) throw rtl::Exception("Expression too complex");
}

void TqsExpression::AddOperand(TqsExpressionNode* node)
{
    std::unique_ptr<TqsExpressionNode> owned(node);   // freed when the expression is too long
    CountItem();
    node->SetSourcePos(FSourcePos);
    FCurNode->AddNode(owned.release());
    // The new operand becomes the current node, so a following operator climbs from it.
    FCurNode = node;
}

void TqsExpression::AddConst(const Variant& Value) { AddOperand(new TqsOperandNode(Value)); }

void TqsExpression::AddDesignator(TqsDesignator* Designator) { AddOperand(new TqsDesignatorNode(Designator)); }

void TqsExpression::AddSet(TqsSetExpression* Set) { AddOperand(new TqsSetNode(Set)); }

void TqsExpression::AddOperator(const std::string& OpText)
{
    CountItem();
    std::string upper = rtl::UpperCase(OpText);
    TqsOperatorNode* n = MakeOperator(upper);
    if (!n) throw rtl::Exception("Unknown operator: '" + OpText + "'");
    n->SetSourcePos(FSourcePos);
    // Prefix operators attach like operands and become current, so the next operand becomes their
    // left child. The test uses the text as written, not the upper-cased form.
    if (OpText == "(" || OpText == "unminus" || OpText == "not") {
        FCurNode->AddNode(n);
        FCurNode = n;
        return;
    }
    // A ")" climbs past operands (0), operators (1-4) and right brackets (5) to the nearest "("
    // (6). Reaching the sentinel (7) means no "(" is open, and the ")" is dropped without error.
    if (n->FOp == opRightBracket) {
        TqsExpressionNode* node = FCurNode;
        while (node && node->Priority() <= 5) node = node->FParent;
        // node is the matching "(" (priority 6) or the root when unbalanced.
        if (!node || node->Priority() != 6) {
            delete n;
            return;
        }
        // The bracket's content takes the bracket's place: after the bracket is removed, AddNode
        // refills the slot it left in its parent. The content then becomes current, so an operator
        // after ")" treats the bracketed part as one operand.
        TqsExpressionNode* child = node->FLeft;
        TqsExpressionNode* parent = node->FParent;
        if (child) node->RemoveNode(child);
        parent->RemoveNode(node);
        if (child) parent->AddNode(child);
        delete node;
        delete n;
        FCurNode = child ? child : parent;
        return;
    }
    // Nothing is attached yet, so the operator goes straight under the sentinel with no left
    // operand.
    if (FCurNode == FNode) {
        FNode->AddNode(n);
        FCurNode = n;
        return;
    }
    TqsExpressionNode* K = FCurNode;
    TqsExpressionNode* A = K->FParent;
    // Right after "(" there is no operand to take, so the new operator goes inside the bracket
    // with an empty left side.
    if (auto* op = dynamic_cast<TqsOperatorNode*>(K); op && op->FOp == opLeftBracket) {
        A = K;
        K = nullptr;
    }
    // The climb continues while the ancestor binds at least as tightly, and the finished subtree K
    // becomes the new operator's left operand. Equal priorities climb, so "1 - 2 - 3" groups as (1
    // - 2) - 3; in "1 + 2 * 3" the climb stops at "+" (3 > 2), so "*" takes 2 and becomes the
    // right operand of "+".
    while (A && A->Priority() <= n->Priority()) {
        K = A;
        A = A->FParent;
    }
    if (!A) {
        delete n;
        return;
    }
    if (K) A->RemoveNode(K);
    A->AddNode(n);
    if (K) n->AddNode(K);
    FCurNode = n;
}

namespace {

bool IsOp(TqsOperatorType op, std::initializer_list<TqsOperatorType> ops)
{
    for (auto o : ops)
        if (o == op) return true;
    return false;
}

void TypeOperator(TqsOperatorNode* op, TqsScript* script, std::string& firstError);

// Types every operator below node, children first.  The operators down the
// left side (a long chain such as "1 + 1 + ...") are taken in a loop, the
// deepest first, so that the depth of calls follows the brackets only.
void TypeNode(TqsExpressionNode* node, TqsScript* script, std::string& firstError)
{
    // Unary and bracket operators keep their operand in FLeft, so they join the spine too. The
    // deepest entry's left child is an operand, typed when it was made.
    std::vector<TqsOperatorNode*> spine;
    for (auto* op = dynamic_cast<TqsOperatorNode*>(node); op; op = dynamic_cast<TqsOperatorNode*>(op->FLeft))
        spine.push_back(op);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        if ((*it)->FRight) TypeNode((*it)->FRight, script, firstError);
        TypeOperator(*it, script, firstError);
    }
}

// The type of one operator whose operands are typed.
void TypeOperator(TqsOperatorNode* op, TqsScript* script, std::string& firstError)
{
    TqsExpressionNode* node = op;
    // A missing operand is typed variant, as is the right side of a unary operator.
    TqsVarType t1 = node->FLeft ? node->FLeft->Typ() : fvtVariant;
    TqsVarType t2 = node->FRight ? node->FRight->Typ() : fvtVariant;
    std::string n1 = node->FLeft ? node->FLeft->TypeName() : std::string();
    std::string n2 = node->FRight ? node->FRight->TypeName() : std::string();
    // Or and And nodes read this flag to short-circuit.
    if (t1 == fvtBool && t2 == fvtBool) op->FOptimizeBool = true;
    bool error = false;
    // "is" between class operands skips every check. Otherwise the two types must be compatible,
    // and the left type limits the operators: booleans allow = <> or xor and not; texts and chars
    // allow only comparisons, + and in; classes and arrays allow only = and <>. For example, "s -
    // 1" with s a string is an error.
    if (!(op->FOp == opIs && t1 == fvtClass && t2 == fvtClass)) {
        if (!VarTypesCompatible(t1, n1, t2, n2, script)) error = true;
        if (t1 == fvtBool && !IsOp(op->FOp, {opNonEq, opEq, opOr, opXor, opAnd, opNot})) error = true;
        if ((t1 == fvtChar || t1 == fvtString) &&
            !IsOp(op->FOp, {opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opIn}))
            error = true;
        if ((t1 == fvtClass || t1 == fvtArray) && !IsOp(op->FOp, {opNonEq, opEq})) error = true;
    }
    // The result takes the left type unless widened: int with float gives float, int / int gives
    // float (1 / 2 is float), and comparisons, in and is give bool with no type name.
    TqsVarType t = t1;
    std::string tn = n1;
    if (!error) {
        if ((t1 == fvtInt && t2 == fvtFloat) || (t1 == fvtFloat && t2 == fvtInt)) t = fvtFloat;
        if (op->FOp == opDivFloat && t1 == fvtInt && t2 == fvtInt) t = fvtFloat;
        if (IsOp(op->FOp, {opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opIn, opIs})) {
            t = fvtBool;
            tn.clear();
        }
    } else if (firstError.empty()) {
        firstError = node->SourcePos();
    }
    node->SetTyp(t);
    node->SetTypeName(tn);
}

} // namespace

std::string TqsExpression::Finalize()
{
    // The sentinel is stripped only on the first call; later calls only retype the tree already in
    // place.
    if (!FFinalized) {
        TqsExpressionNode* tree = FNode->FLeft;
        if (tree) FNode->RemoveNode(tree);
        delete FNode;
        FNode = tree;
        FCurNode = tree;
        FFinalized = true;
    }
    std::string err;
    if (FNode) {
        TypeNode(FNode, FScript, err);
        FTyp = FNode->Typ();
        FTypeName = FNode->TypeName();
    } else {
        // An empty expression has no tree and evaluates to Null.
        FTyp = fvtVariant;
    }
    auto* d = dynamic_cast<TqsDesignatorNode*>(FNode);
    // Only an expression that is a single writable designator can be assigned through SetValue.
    FIsReadOnly = !(d && !d->FDesignator->IsReadOnly());
    return err;
}

char TqsExpression::Optimize(TqsDesignator* Designator)
{
    auto* vd = dynamic_cast<TqsVariableDesignator*>(Designator);
    auto* root = dynamic_cast<TqsOperatorNode*>(FNode);
    // Before Finalize the root is the sentinel (opNone), so nothing is rewritten. Only +, -, * and
    // / qualify; "&" also uses opPlus and is excluded on the next line.
    if (!vd || !root || !IsOp(root->FOp, {opPlus, opMinus, opMul, opDivFloat})) return ' ';
    if (auto* join = dynamic_cast<TJoinNode*>(root); join && join->FStrCat) return ' ';
    char c = root->FOp == opPlus ? '+' : root->FOp == opMinus ? '-' : root->FOp == opMul ? '*' : '/';
    TqsCustomVariable* var = vd->RefItem();
    auto reads = [var](TqsExpressionNode* n) {
        auto* d = dynamic_cast<TqsDesignatorNode*>(n);
        return d && dynamic_cast<TqsVariableDesignator*>(d->FDesignator) && d->FDesignator->RefItem() == var;
    };
    // For "x := x - 1", the left operand reads x, so the tree becomes "1" and '-' is returned.
    // Deleting the root also frees the "x" operand still attached to it.
    if (reads(root->FLeft) && root->FRight) {
        TqsExpressionNode* right = root->FRight;
        root->RemoveNode(right);
        delete root;
        FNode = right;
        return c;
    }
    // "x := 2 * x" qualifies too, because + and * give the same number in either order. String and
    // variant variables are excluded, since joining texts depends on order, and "x := 2 - x"
    // returns ' '.
    if (reads(root->FRight) && root->FLeft && (c == '+' || c == '*') && var->Typ() != fvtString &&
        var->Typ() != fvtVariant) {
        TqsExpressionNode* left = root->FLeft;
        root->RemoveNode(left);
        delete root;
        FNode = left;
        return c;
    }
    return ' ';
}

bool TqsExpression::AppendChain(TqsDesignator* Designator, std::vector<std::pair<TqsCustomVariable*, bool>>& tails) const
{
    // A variable or a parameter (a var parameter appends to the caller's
    // variable it is bound to).
    TqsCustomVariable* var = Designator->PlainVariable();
    if (!var) return false;
    std::vector<std::pair<TqsCustomVariable*, bool>> found;
    TqsExpressionNode* n = FNode;
    // The walk goes down the left spine; any operator other than + or &, or a join missing an
    // operand, rules the chain out. Example: "s & a + b" is Join(Join(s, a), b), so found is [b,
    // a] and tails becomes [(a, true), (b, false)].
    while (auto* op = dynamic_cast<TqsOperatorNode*>(n)) {
        auto* join = dynamic_cast<TJoinNode*>(op);
        if (!join || !op->FLeft || !op->FRight) return false;
        found.emplace_back(op->FRight, join->FStrCat);
        n = op->FLeft;
    }
    auto* leaf = dynamic_cast<TqsDesignatorNode*>(n);
    // A bare "s" has no tail and is not a chain; the leftmost operand must resolve to the same
    // plain variable.
    if (found.empty() || !leaf) return false;
    if (leaf->FDesignator->PlainVariable() != var) return false;
    // tails points at nodes still owned by this expression's tree.
    tails.assign(found.rbegin(), found.rend());
    return true;
}

TqsCustomVariable* TqsExpression::SingleItem() const
{
    // For a designator the underlying variable is returned; a constant or set node is returned as
    // the variable itself; any operator gives nullptr.
    if (auto* d = dynamic_cast<TqsDesignatorNode*>(FNode)) return d->FVar;
    if (dynamic_cast<TqsSetNode*>(FNode)) return FNode;
    if (dynamic_cast<TqsOperandNode*>(FNode)) return FNode;
    return nullptr;
}

Variant TqsExpression::GetValue()
{
    qsCheckNativeStack();
    return FNode ? FNode->GetValue() : Variant::Null();
}

void TqsExpression::SetValue(const Variant& value)
{
    // Writes to anything but a writable single designator are ignored without error.
    if (FIsReadOnly) return;
    if (auto* d = dynamic_cast<TqsDesignatorNode*>(FNode)) d->FDesignator->SetValue(value);
}

} // namespace qs
