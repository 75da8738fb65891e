// The sketch compiler: rejects programs that cannot run, emits bytecode with a line table, and runs the
// top-level declarations. Names are resolved by SketchNames.
#include "runtime/sketch_compiler.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <variant>

#include "runtime/sketch_names.h"
#include "runtime/sketch_parser.h"

namespace vw {
namespace {

// The instruction of a binary operator (a compound assignment's too).
OpCode binaryOpCode(SketchOperator op) {
  // The default stands for GreaterEqual, but it also catches every operator not listed, so only a
  // binary operator may be passed in: a logical or unary one would silently become Ge.
  switch (op) {
    case SketchOperator::Add: return OpCode::Add;
    case SketchOperator::Subtract: return OpCode::Sub;
    case SketchOperator::Multiply: return OpCode::Mul;
    case SketchOperator::Divide: return OpCode::Div;
    case SketchOperator::Remainder: return OpCode::Mod;
    case SketchOperator::BitAnd: return OpCode::BitAnd;
    case SketchOperator::BitOr: return OpCode::BitOr;
    case SketchOperator::BitXor: return OpCode::BitXor;
    case SketchOperator::ShiftLeft: return OpCode::Shl;
    case SketchOperator::ShiftRight: return OpCode::Shr;
    case SketchOperator::Equal: return OpCode::Eq;
    case SketchOperator::NotEqual: return OpCode::Ne;
    case SketchOperator::Less: return OpCode::Lt;
    case SketchOperator::LessEqual: return OpCode::Le;
    case SketchOperator::Greater: return OpCode::Gt;
    default: return OpCode::Ge;
  }
}

// The fused instruction of an arithmetic operator with a number constant on the right.
std::optional<OpCode> withConstant(SketchOperator op) {
  // An empty result is the normal answer for comparisons and bit operators; compileOperator then
  // pushes the number with Const and emits the plain instruction.
  switch (op) {
    case SketchOperator::Add: return OpCode::AddConst;
    case SketchOperator::Subtract: return OpCode::SubConst;
    case SketchOperator::Multiply: return OpCode::MulConst;
    case SketchOperator::Divide: return OpCode::DivConst;
    case SketchOperator::Remainder: return OpCode::ModConst;
    default: return std::nullopt;
  }
}

// The fused instruction of an arithmetic operator with a local on the left and a number constant on the right.
std::optional<OpCode> localWithConstant(SketchOperator op) {
  // Only compileExpr asks this table, and only for a whole binary expression: the instruction
  // reads the local itself, so nothing may have been pushed for the left side yet.
  switch (op) {
    case SketchOperator::Add: return OpCode::LocalAddConst;
    case SketchOperator::Subtract: return OpCode::LocalSubConst;
    case SketchOperator::Multiply: return OpCode::LocalMulConst;
    case SketchOperator::Divide: return OpCode::LocalDivConst;
    case SketchOperator::Remainder: return OpCode::LocalModConst;
    default: return std::nullopt;
  }
}

// The fused instruction of an operator with a local on the right.
std::optional<OpCode> withLocal(SketchOperator op) {
  // Division and remainder have no form here, so "a / b" with a local b becomes the code for a,
  // then GetLocal and Div.
  switch (op) {
    case SketchOperator::Add: return OpCode::AddLocal;
    case SketchOperator::Subtract: return OpCode::SubLocal;
    case SketchOperator::Multiply: return OpCode::MulLocal;
    default: return std::nullopt;
  }
}

// The jump taken unless a comparison with a number constant on the right holds.
std::optional<OpCode> jumpUnlessConstant(SketchOperator op) {
  // Lists the same six comparisons as jumpUnless. compileJumpUnless checks that table and then
  // dereferences this one's result, so an operator added there has to be added here too.
  switch (op) {
    case SketchOperator::Less: return OpCode::JumpUnlessLtConst;
    case SketchOperator::LessEqual: return OpCode::JumpUnlessLeConst;
    case SketchOperator::Greater: return OpCode::JumpUnlessGtConst;
    case SketchOperator::GreaterEqual: return OpCode::JumpUnlessGeConst;
    case SketchOperator::Equal: return OpCode::JumpUnlessEqConst;
    case SketchOperator::NotEqual: return OpCode::JumpUnlessNeConst;
    default: return std::nullopt;
  }
}

// The jump taken unless a comparison holds.
std::optional<OpCode> jumpUnless(SketchOperator op) {
  switch (op) {
    case SketchOperator::Less: return OpCode::JumpUnlessLt;
    case SketchOperator::LessEqual: return OpCode::JumpUnlessLe;
    case SketchOperator::Greater: return OpCode::JumpUnlessGt;
    case SketchOperator::GreaterEqual: return OpCode::JumpUnlessGe;
    case SketchOperator::Equal: return OpCode::JumpUnlessEq;
    case SketchOperator::NotEqual: return OpCode::JumpUnlessNe;
    default: return std::nullopt;
  }
}

bool isIncrement(SketchOperator op) { return op == SketchOperator::Increment || op == SketchOperator::Decrement; }

// Builds the callee text that compileCall attaches to a Call by walking from the outermost node
// inwards. For "a.b(1).c" the Member case asks for its object, the Call case gives "a.b" plus
// "(...)", and the result is "a.b(...).c"; arguments are never spelled out.
std::string describeCallee(const SketchExpr& expr) {
  switch (expr.kind()) {
    case SketchExprKind::Identifier: return expr.as<IdentExpr>().name;
    case SketchExprKind::Member: {
      const auto& member = expr.as<MemberExpr>();
      return describeCallee(*member.object) + "." + member.property;
    }
    case SketchExprKind::Call: return describeCallee(*expr.as<CallExpr>().callee) + "(...)";
    case SketchExprKind::Number: return "number";
    case SketchExprKind::Text: return "text";
    default: return "expression";
  }
}

// The functions a compilation produced (indexes into the machine's functions).
struct CompiledFunctions {
  int topLevel = -1;
  int setup = -1;  // -1: the sketch has none
  int loop = -1;
};

// Makes one pass over the syntax tree, emitting into whichever function beginFunction selected
// last. Rejections are collected while compiling goes on, so each path has to keep the stack count
// right even after one. The constant caches are shared by all functions of the sketch.
class SketchCompiler {
 public:
  SketchCompiler(const SketchProgram& program, SketchMachine& machine)
      : program_(program), m_(machine), names_(machine, rejections_) {}

  // Builds every function, or gives the earliest rejection in the text.
  std::variant<CompiledFunctions, SketchRejection> compile() {
    // Recorded like any other rejection instead of returned at once, so a rejection that stands
    // earlier in the text can still win.
    if (const auto& word = program_.unsupportedWord) {
      rejections_.push_back(SketchRejection{word->line, word->col, "'" + word->word + "' is not supported"});
    }
    // Global names have to be known before the first body is compiled, since a function may use a
    // name declared further down. compileFunction also expects an entry in the machine's functions
    // for each index it is given.
    names_.declareGlobals(program_);
    for (size_t i = 0; i < program_.functions.size(); ++i) compileFunction(program_.functions[i], static_cast<int>(i));
    CompiledFunctions functions;
    functions.topLevel = compileTopLevel();
    functions.setup = lastFunctionNamed("setup");
    functions.loop = lastFunctionNamed("loop");
    if (rejections_.empty()) return functions;
    return *std::min_element(rejections_.begin(), rejections_.end(), [](const auto& a, const auto& b) {
      return a.line != b.line ? a.line < b.line : a.col < b.col;
    });
  }

 private:
  void reject(int line, int col, std::string description) {
    rejections_.push_back(SketchRejection{line, col, std::move(description)});
  }

  // ---- emitting ----

  // Appends an instruction, noting its line and the stack depth after it.
  void emitInstruction(OpCode op, std::initializer_list<std::uint32_t> operands) {
    // The offset is taken before anything is appended, so the line table refers to the opcode word
    // and not to an operand.
    const auto offset = here();
    if (fn_->lines.empty() || fn_->lines.back().line != line_) {
      if (!fn_->lines.empty() && fn_->lines.back().offset == offset) {
        fn_->lines.back().line = line_;
      } else {
        fn_->lines.push_back(SketchLineStart{offset, line_});
      }
    }
    code_->push_back(static_cast<std::uint32_t>(op));
    code_->insert(code_->end(), operands.begin(), operands.end());
    // The operands are passed along because the effect of some instructions depends on them, such
    // as the argument count of a Call.
    adjust(stackEffect(op, operands.begin()));
  }
  void emit(OpCode op) { emitInstruction(op, {}); }
  void emit(OpCode op, std::uint32_t a) { emitInstruction(op, {a}); }
  void emit(OpCode op, std::uint32_t a, std::uint32_t b) { emitInstruction(op, {a, b}); }
  void emit(OpCode op, std::uint32_t a, std::uint32_t b, std::uint32_t c) { emitInstruction(op, {a, b, c}); }
  // depth_ follows the code in the order it is emitted, not in the order it runs, so code emitted
  // after a jump may need a correction, as in the Conditional case. maxDepth_ only grows within a
  // function.
  void adjust(int effect) {
    depth_ += effect;
    maxDepth_ = std::max(maxDepth_, depth_);
  }
  // Emits a jump with its target to be patched; returns the operand's position.
  size_t emitJump(OpCode op) {
    emit(op, 0);
    // The target has to be the last operand of any jump; compileJumpUnless counts on the same rule
    // for its jumps with two or three operands.
    return code_->size() - 1;
  }
  // The target is the absolute word index of the next instruction to be emitted, so call this
  // exactly when the code has reached the destination. With the operand at word 7 and 12 words
  // emitted, word 7 becomes 12.
  void patch(size_t operand) { (*code_)[operand] = static_cast<std::uint32_t>(code_->size()); }
  std::uint32_t here() const { return static_cast<std::uint32_t>(code_->size()); }

  // Sets the line of the instructions emitted while it lives.
  class LineScope {
   public:
    LineScope(SketchCompiler& compiler, int line) : compiler_(compiler), saved_(compiler.line_) {
      compiler.line_ = line;
    }
    ~LineScope() { compiler_.line_ = saved_; }
    LineScope(const LineScope&) = delete;
    LineScope& operator=(const LineScope&) = delete;

   private:
    SketchCompiler& compiler_;
    int saved_;
  };

  // The cache is keyed by the bit pattern, not by the value: 0.0 and -0.0 compare equal but must
  // stay separate constants, and a NaN, which is not equal to itself, is still found again.
  std::uint32_t numberConstant(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const auto it = numberConstants_.find(bits);
    if (it != numberConstants_.end()) return it->second;
    const auto index = static_cast<std::uint32_t>(m_.constants.size());
    m_.constants.push_back(SketchValue::number(value));
    numberConstants_[bits] = index;
    return index;
  }
  // Serves string literals, failure messages, stub names and callee descriptions alike, so equal
  // texts share one constant whatever they are used for.
  std::uint32_t textConstant(const std::string& text) {
    const auto it = textConstants_.find(text);
    if (it != textConstants_.end()) return it->second;
    const auto index = static_cast<std::uint32_t>(m_.constants.size());
    m_.constants.push_back(makeSketchText(m_.heap, text));
    textConstants_[text] = index;
    return index;
  }
  // Predefined names never change, so their values are constants.
  std::uint32_t predefinedConstant(int slot) {
    const auto it = predefinedConstants_.find(slot);
    if (it != predefinedConstants_.end()) return it->second;
    const auto index = static_cast<std::uint32_t>(m_.constants.size());
    // The value is taken from the global slot now, at compile time, so the slot must already be
    // filled when the first read of the name is compiled.
    m_.constants.push_back(m_.globals[static_cast<size_t>(slot)]);
    predefinedConstants_[slot] = index;
    return index;
  }
  // A runtime error found while compiling. The code after it is never reached
  // but keeps its stack accounting: the failure stands for the values the
  // failed instruction would have pushed.
  void emitFail(const std::string& message, int standsFor) {
    emit(OpCode::Fail, textConstant(message));
    // A read passes 1, because the value it would have pushed is what the following code expects;
    // a store passes 0, because the value to be stored is already on the stack.
    adjust(standsFor);
  }

  // ---- functions ----

  void beginFunction(SketchFunctionCode& code, const SketchFunction* function) {
    // Must run before anything is emitted for the function. fn_ and code_ point into an element of
    // the machine's functions, so that vector must not grow until endFunction is done.
    fn_ = &code;
    code_ = &code.code;
    depth_ = 0;
    maxDepth_ = 0;
    names_.beginFunction(function);
  }
  void endFunction(SketchFunctionCode& code) {
    // Emitted even after an explicit return: a body may run off its end, and a jump patched at the
    // very end of the body, such as the exit of a final while, needs an instruction to land on.
    emit(OpCode::ReturnUnset);
    // Read only now because local slots are handed out while the body is compiled. The stack size
    // is the highest counted depth plus two, so a peak of 3 gives 5.
    code.slotCount = names_.slotCount();
    code.maxStack = maxDepth_ + 2;
  }

  void compileFunction(const SketchFunction& fn, int index) {
    SketchFunctionCode& code = m_.functions[static_cast<size_t>(index)];
    // Gives the function's own line to the closing ReturnUnset; each statement in the body sets
    // its line itself.
    const LineScope line(*this, fn.line);
    beginFunction(code, &fn);
    // Lets compileCall turn delays into Suspend. It is cleared again below so that the top level,
    // compiled afterwards, uses ordinary calls.
    routine_ = code.isRoutine;
    compileBlock(fn.body->as<BlockStmt>(), true);
    endFunction(code);
    routine_ = false;
  }

  // Builds one more function out of the top-level declarations, placed after the sketch's own so
  // that their indexes do not shift. Its code runs once, in text order, when compileChecked
  // resumes it.
  int compileTopLevel() {
    SketchFunctionCode topLevel;
    topLevel.name = "(top level)";
    m_.functions.push_back(std::move(topLevel));
    const int index = static_cast<int>(m_.functions.size() - 1);
    // Taken only after the push_back, which may move the elements and would leave an earlier
    // reference dangling.
    SketchFunctionCode& code = m_.functions.back();
    beginFunction(code, nullptr);
    for (const SketchStmtPtr& stmt : program_.topLevel) {
      const GlobalName* global = names_.findGlobal(declaredName(*stmt));
      // A declaration whose name is not held as a variable emits nothing, so that global keeps the
      // value it has.
      if (!global || global->kind != GlobalKind::Variable) continue;
      const LineScope line(*this, stmt->line);
      if (stmt->kind() == SketchStmtKind::VarDecl) {
        const auto& decl = stmt->as<VarDeclStmt>();
        if (decl.init) {
          compileExpr(*decl.init);
        } else {
          emit(OpCode::PushUnset);
        }
      } else {
        const auto& decl = stmt->as<ObjectDeclStmt>();
        // A declared object is represented by a stub named after its type and name: "Motor arm;"
        // gives the text "Motor arm".
        emit(OpCode::NewStub, textConstant(decl.type + " " + decl.name));
      }
      emit(OpCode::DefineGlobal, static_cast<std::uint32_t>(global->slot));
    }
    endFunction(code);
    return index;
  }

  int lastFunctionNamed(std::string_view name) const {
    // Searches backwards, so the last of several functions with the same name is chosen. The test
    // looks at i before decrementing it, which ends the loop at zero without the unsigned index
    // wrapping around.
    for (size_t i = program_.functions.size(); i-- > 0;) {
      if (program_.functions[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }

  // ---- statements ----

  void compileBlock(const BlockStmt& block, bool functionBody) {
    std::vector<const SketchStmt*> stmts;
    stmts.reserve(block.body.size());
    for (const auto& s : block.body) stmts.push_back(s.get());
    // The scope receives all statements of the block before any is compiled, so that a name
    // declared further down can be told apart from one that is not declared at all.
    names_.openScope(stmts, functionBody);
    for (const SketchStmt* s : stmts) compileStmt(*s);
    names_.closeScope();
  }

  // A loop body or branch: a declaration standing alone gets a scope of its own.
  void compileNested(const SketchStmt& stmt) {
    if (!isDeclaration(stmt)) {
      compileStmt(stmt);
      return;
    }
    // The scope keeps the declared name from outliving the body, as in "while (a) int b = 1;",
    // where b must not be visible after the loop.
    names_.openScope({&stmt}, false);
    compileStmt(stmt);
    names_.closeScope();
  }

  // Accepts a missing else. An object declaration that repeats a predefined name is let through
  // because compileStmt emits nothing for it. A rejection does not stop the branch from being
  // compiled.
  void checkBranch(const SketchStmt* branch) {
    if (!branch || !isDeclaration(*branch)) return;
    if (branch->kind() == SketchStmtKind::ObjectDecl && names_.isPredefined(branch->as<ObjectDeclStmt>().name)) return;
    reject(branch->line, branch->col, "a declaration cannot be the whole branch of an if or else — wrap it in braces");
  }

  // The stack is level between statements: what an expression pushes is taken off by a StoreLocal,
  // a Pop or a conditional jump. A new kind of statement has to keep to this, or the depth count
  // drifts for the rest of the function.
  void compileStmt(const SketchStmt& stmt) {
    const LineScope line(*this, stmt.line);
    switch (stmt.kind()) {
      case SketchStmtKind::VarDecl: {
        const auto& decl = stmt.as<VarDeclStmt>();
        if (decl.init) {
          compileExpr(*decl.init);
        } else {
          emit(OpCode::PushUnset);
        }
        // The slot is declared after the initializer is compiled, so inside its own initializer
        // the name does not yet mean the new local.
        const int slot = names_.declareLocal(decl.name);
        emit(OpCode::StoreLocal, static_cast<std::uint32_t>(slot));
        break;
      }
      case SketchStmtKind::ObjectDecl: {
        const auto& decl = stmt.as<ObjectDeclStmt>();
        if (names_.isPredefined(decl.name)) break;
        emit(OpCode::NewStub, textConstant(decl.type + " " + decl.name));
        const int slot = names_.declareLocal(decl.name);
        emit(OpCode::StoreLocal, static_cast<std::uint32_t>(slot));
        break;
      }
      case SketchStmtKind::Block: compileBlock(stmt.as<BlockStmt>(), false); break;
      case SketchStmtKind::If: {
        const auto& s = stmt.as<IfStmt>();
        checkBranch(s.consequent.get());
        checkBranch(s.alternate.get());
        const size_t toElse = compileJumpUnless(*s.test);
        compileNested(*s.consequent);
        if (s.alternate) {
          // Skips the else part once the consequent has run. It is emitted before toElse is
          // patched, so a false test lands behind this jump, on the first instruction of the else.
          const size_t toEnd = emitJump(OpCode::Jump);
          patch(toElse);
          compileNested(*s.alternate);
          patch(toEnd);
        } else {
          patch(toElse);
        }
        break;
      }
      case SketchStmtKind::While: {
        const auto& s = stmt.as<WhileStmt>();
        // Taken before the test, so each pass evaluates the test again.
        const std::uint32_t top = here();
        const size_t exit = compileLoopTest(s.test.get());
        // Runs once for each pass that enters the body; without it an endless loop would give the
        // step guard nothing to count.
        emit(OpCode::Step);
        compileNested(*s.body);
        emit(OpCode::Jump, top);
        // Patched without the zero check of the for loop, which relies on a while having a test.
        patch(exit);
        break;
      }
      case SketchStmtKind::For: {
        const auto& s = stmt.as<ForStmt>();
        std::vector<const SketchStmt*> init;
        if (s.init) init.push_back(s.init.get());
        // One scope spans the initializer, test, body and update, so a variable declared in the
        // initializer is visible in all of them and gone after the loop. It is opened even when
        // there is no initializer, to match closeScope.
        names_.openScope(init, false);
        if (s.init) compileStmt(*s.init);
        const std::uint32_t top = here();
        const size_t exit = compileLoopTest(s.test.get());
        emit(OpCode::Step);
        compileNested(*s.body);
        // The update sits between the body and the jump back, so it runs after each completed pass
        // and before the next test.
        if (s.update) compileEffect(*s.update);
        emit(OpCode::Jump, top);
        // Zero can mark a missing test because word 0 of a function holds an opcode, never a
        // jump's operand. Such a loop has no exit to patch.
        if (exit) patch(exit);
        names_.closeScope();
        break;
      }
      case SketchStmtKind::Return: {
        const auto& s = stmt.as<ReturnStmt>();
        if (s.argument) {
          compileExpr(*s.argument);
          emit(OpCode::Return);
        } else {
          emit(OpCode::ReturnUnset);
        }
        break;
      }
      case SketchStmtKind::Expression: compileEffect(*stmt.as<ExprStmt>().expr); break;
    }
  }

  // Emits the loop test and the jump out; returns the jump's operand (0: no test).
  size_t compileLoopTest(const SketchExpr* test) { return test ? compileJumpUnless(*test) : 0; }

  // An expression whose value is not needed.
  void compileEffect(const SketchExpr& expr) {
    // Assigning to a local is the common case and needs no value left over: "a += 2" becomes
    // GetLocal, AddConst, StoreLocal instead of ending in SetLocal and Pop. Names that are not
    // visible locals go on to the general path, which also emits their failures.
    if (expr.kind() == SketchExprKind::Assign) {
      const auto& a = expr.as<AssignExpr>();
      if (a.target->kind() == SketchExprKind::Identifier) {
        const ResolvedName r = names_.resolve(a.target->as<IdentExpr>().name);
        if (r.kind == ResolvedName::Kind::Local) {
          if (a.op != SketchOperator::Assign) {
            emit(OpCode::GetLocal, static_cast<std::uint32_t>(r.index));
            compileOperator(a.op, *a.value);
          } else {
            compileExpr(*a.value);
          }
          emit(OpCode::StoreLocal, static_cast<std::uint32_t>(r.index));
          return;
        }
      }
    }
    if (expr.kind() == SketchExprKind::Unary) {
      const auto& u = expr.as<UnaryExpr>();
      if (isIncrement(u.op) && u.argument->kind() == SketchExprKind::Identifier) {
        const ResolvedName r = names_.resolve(u.argument->as<IdentExpr>().name);
        if (r.kind == ResolvedName::Kind::Local) {
          // With INC_DISCARD nothing is left on the stack, hence no Pop. Prefix and postfix differ
          // only in the value they give, so the mode leaves that out here.
          emit(OpCode::IncLocal, static_cast<std::uint32_t>(r.index),
               (u.op == SketchOperator::Decrement ? INC_DECREMENT : 0) | INC_DISCARD);
          return;
        }
      }
    }
    compileExpr(expr);
    emit(OpCode::Pop);
  }

  // Emits a test and a jump taken when it is falsy; returns the jump's operand.
  size_t compileJumpUnless(const SketchExpr& test) {
    if (test.kind() == SketchExprKind::Binary) {
      const auto& b = test.as<BinaryExpr>();
      if (const std::optional<OpCode> jump = jumpUnless(b.op)) {
        if (b.right->kind() == SketchExprKind::Number) {
          const std::uint32_t k = numberConstant(b.right->as<NumExpr>().value);
          // Only "<" has an instruction that joins local, constant and jump. "i < 10" becomes a
          // single LocalLtJump, while "i <= 10" becomes GetLocal and JumpUnlessLeConst.
          if (const std::optional<std::uint32_t> slot = localSlot(*b.left); slot && b.op == SketchOperator::Less) {
            emit(OpCode::LocalLtJump, *slot, k, 0);
          } else {
            compileExpr(*b.left);
            emit(*jumpUnlessConstant(b.op), k, 0);
          }
          // Both instructions above were emitted with 0 as their last operand, the target for the
          // caller to patch.
          return code_->size() - 1;
        }
        compileExpr(*b.left);
        compileExpr(*b.right);
        return emitJump(*jump);
      }
    }
    compileExpr(test);
    return emitJump(OpCode::JumpIfFalse);
  }

  // ---- expressions ----

  void compileExpr(const SketchExpr& expr) {
    const LineScope line(*this, expr.line);
    switch (expr.kind()) {
      case SketchExprKind::Number: emit(OpCode::Const, numberConstant(expr.as<NumExpr>().value)); break;
      case SketchExprKind::Text: emit(OpCode::Const, textConstant(expr.as<StrExpr>().value)); break;
      case SketchExprKind::Identifier: compileRead(expr.as<IdentExpr>().name); break;
      case SketchExprKind::Member: {
        const auto& member = expr.as<MemberExpr>();
        compileExpr(*member.object);
        emit(OpCode::GetMember, static_cast<std::uint32_t>(m_.memberIndex(member.property)));
        break;
      }
      case SketchExprKind::Call: compileCall(expr.as<CallExpr>()); break;
      case SketchExprKind::Unary: compileUnary(expr, expr.as<UnaryExpr>()); break;
      case SketchExprKind::Binary: {
        const auto& b = expr.as<BinaryExpr>();
        if (b.right->kind() == SketchExprKind::Number) {
          // Both conditions are needed: "i + 1" with a local i becomes LocalAddConst, while "i <
          // 1" has no such form and "(a + b) + 1" has no plain local on its left, so both continue
          // below.
          const std::optional<OpCode> op = localWithConstant(b.op);
          const std::optional<std::uint32_t> slot = localSlot(*b.left);
          if (op && slot) {
            // A local and a number: one instruction that reads both.
            emit(*op, *slot, numberConstant(b.right->as<NumExpr>().value));
            break;
          }
        }
        compileExpr(*b.left);
        compileOperator(b.op, *b.right);
        break;
      }
      case SketchExprKind::Logical: {
        const auto& l = expr.as<LogicalExpr>();
        compileExpr(*l.left);
        // The jump goes past the right operand, so its side effects do not happen when the left
        // one settles the result. One value remains on either path.
        const size_t end = emitJump(l.op == SketchOperator::And ? OpCode::And : OpCode::Or);
        compileExpr(*l.right);
        patch(end);
        break;
      }
      case SketchExprKind::Assign: compileAssign(expr, expr.as<AssignExpr>()); break;
      case SketchExprKind::Conditional: {
        const auto& c = expr.as<ConditionalExpr>();
        compileExpr(*c.test);
        const size_t toElse = emitJump(OpCode::JumpIfFalse);
        compileExpr(*c.consequent);
        const size_t toEnd = emitJump(OpCode::Jump);
        // Only one branch runs, but both are emitted. From depth 3 the consequent counts up to 4;
        // this returns to 3, so the alternate ends at 4 too and not at 5.
        adjust(-1);  // the alternate starts where the consequent did
        patch(toElse);
        compileExpr(*c.alternate);
        patch(toEnd);
        break;
      }
    }
  }

  // The right operand and the operator, in one instruction when the operand is a number or a local.
  void compileOperator(SketchOperator op, const SketchExpr& right) {
    if (right.kind() == SketchExprKind::Number) {
      if (const std::optional<OpCode> fused = withConstant(op)) {
        emit(*fused, numberConstant(right.as<NumExpr>().value));
        return;
      }
    }
    if (const std::optional<OpCode> fused = withLocal(op)) {
      if (const std::optional<std::uint32_t> slot = localSlot(right)) {
        emit(*fused, *slot);
        return;
      }
    }
    compileExpr(right);
    emit(binaryOpCode(op));
  }

  // The slot of an expression that is just the name of a visible local.
  std::optional<std::uint32_t> localSlot(const SketchExpr& expr) const {
    // A name that is undeclared or used too early gives no slot, so the caller falls back to
    // compileExpr, where compileRead emits the failure.
    if (expr.kind() != SketchExprKind::Identifier) return std::nullopt;
    const ResolvedName r = names_.resolve(expr.as<IdentExpr>().name);
    if (r.kind != ResolvedName::Kind::Local) return std::nullopt;
    return static_cast<std::uint32_t>(r.index);
  }

  std::string notDeclaredHere(const std::string& name) const {
    return "'" + name + "' is not declared in this scope.";
  }
  std::string usedBeforeDeclaration(const std::string& name) const {
    return "'" + name + "' is used before its declaration.";
  }

  // A name that cannot be resolved is not a rejection: the sketch still compiles and fails only if
  // execution reaches this read.
  void compileRead(const std::string& name) {
    const ResolvedName r = names_.resolve(name);
    switch (r.kind) {
      case ResolvedName::Kind::Local: emit(OpCode::GetLocal, static_cast<std::uint32_t>(r.index)); break;
      case ResolvedName::Kind::BeforeDeclaration: emitFail(usedBeforeDeclaration(name), 1); break;
      case ResolvedName::Kind::NotVisible: emitFail(notDeclaredHere(name), 1); break;
      case ResolvedName::Kind::Global: {
        // Literals are inlined by their value: booleans and null have instructions of their own,
        // and any other literal is pushed as unset.
        const SketchValue& value = m_.globals[static_cast<size_t>(r.index)];
        switch (r.global->kind) {
          case GlobalKind::Literal:
            if (value.type() == SketchValueType::Boolean) {
              emit(value.asBoolean() ? OpCode::PushTrue : OpCode::PushFalse);
            } else if (value.type() == SketchValueType::Null) {
              emit(OpCode::PushNull);
            } else {
              emit(OpCode::PushUnset);
            }
            break;
          case GlobalKind::Predefined: emit(OpCode::Const, predefinedConstant(r.index)); break;
          default: emit(OpCode::GetGlobal, static_cast<std::uint32_t>(r.index)); break;
        }
        break;
      }
    }
  }

  // Stores the value on top of the stack into a name, keeping it there.
  void compileStore(const std::string& name) {
    const ResolvedName r = names_.resolve(name);
    switch (r.kind) {
      case ResolvedName::Kind::Local: emit(OpCode::SetLocal, static_cast<std::uint32_t>(r.index)); break;
      case ResolvedName::Kind::BeforeDeclaration: emitFail(usedBeforeDeclaration(name), 0); break;
      case ResolvedName::Kind::NotVisible: emitFail(notDeclaredHere(name), 0); break;
      case ResolvedName::Kind::Global:
        // The check happens at compile time, but the result is a runtime failure, so an assignment
        // in code that never runs does no harm.
        if (r.global->kind == GlobalKind::Predefined || r.global->kind == GlobalKind::Literal) {
          emitFail("Cannot assign to '" + name + "': it is a predefined name.", 0);
        } else {
          emit(OpCode::SetGlobal, static_cast<std::uint32_t>(r.index));
        }
        break;
    }
  }

  // Records the rejection at the position of the whole expression. After a false result the caller
  // must still push one value, which is why both callers emit PushUnset.
  bool checkTarget(const SketchExpr& at, const SketchExpr& target) {
    if (target.kind() == SketchExprKind::Identifier || target.kind() == SketchExprKind::Member) return true;
    reject(at.line, at.col, "only a variable or a member can be assigned to");
    return false;
  }

  void compileAssign(const SketchExpr& expr, const AssignExpr& a) {
    if (!checkTarget(expr, *a.target)) {
      emit(OpCode::PushUnset);
      return;
    }
    const bool compound = a.op != SketchOperator::Assign;
    if (a.target->kind() == SketchExprKind::Identifier) {
      const std::string& name = a.target->as<IdentExpr>().name;
      if (compound) {
        // The old value is read before the right side is evaluated, so in "x += f()" a change that
        // f makes to a global x does not enter the sum.
        compileRead(name);
        compileOperator(a.op, *a.value);
      } else {
        compileExpr(*a.value);
      }
      // Comes after the value, so in a plain assignment to an undeclared name the right side still
      // runs before the failure.
      compileStore(name);
      return;
    }
    const auto& member = a.target->as<MemberExpr>();
    const auto name = static_cast<std::uint32_t>(m_.memberIndex(member.property));
    compileExpr(*member.object);
    if (compound) {
      // Keeps the object for SetMember and evaluates it only once. For "a.b += 2" the stack goes
      // from a to a, a, then a, b, then a, b + 2, and SetMember leaves the one result.
      emit(OpCode::Dup);
      emit(OpCode::GetMember, name);
      compileOperator(a.op, *a.value);
    } else {
      compileExpr(*a.value);
    }
    emit(OpCode::SetMember, name);
  }

  void compileUnary(const SketchExpr& expr, const UnaryExpr& u) {
    if (isIncrement(u.op)) {
      if (!checkTarget(expr, *u.argument)) {
        emit(OpCode::PushUnset);
        return;
      }
      // The flags combine: "i--" sets both, "++i" sets neither.
      const std::uint32_t mode = (u.op == SketchOperator::Decrement ? INC_DECREMENT : 0) | (u.prefix ? 0 : INC_POSTFIX);
      if (u.argument->kind() == SketchExprKind::Member) {
        const auto& member = u.argument->as<MemberExpr>();
        compileExpr(*member.object);
        emit(OpCode::IncMember, static_cast<std::uint32_t>(m_.memberIndex(member.property)), mode);
        return;
      }
      const std::string& name = u.argument->as<IdentExpr>().name;
      const ResolvedName r = names_.resolve(name);
      // The local and failing kinds are dealt with first because r.global is consulted only for a
      // name that resolved to a global.
      if (r.kind == ResolvedName::Kind::Local) {
        emit(OpCode::IncLocal, static_cast<std::uint32_t>(r.index), mode);
      } else if (r.kind == ResolvedName::Kind::BeforeDeclaration) {
        emitFail(usedBeforeDeclaration(name), 1);
      } else if (r.kind == ResolvedName::Kind::NotVisible) {
        emitFail(notDeclaredHere(name), 1);
      } else if (r.global->kind == GlobalKind::Predefined || r.global->kind == GlobalKind::Literal) {
        emitFail("Cannot assign to '" + name + "': it is a predefined name.", 1);
      } else {
        emit(OpCode::IncGlobal, static_cast<std::uint32_t>(r.index), mode);
      }
      return;
    }
    compileExpr(*u.argument);
    if (u.op == SketchOperator::Not) emit(OpCode::Not);
    if (u.op == SketchOperator::Negate) emit(OpCode::Negate);
    if (u.op == SketchOperator::Plus) emit(OpCode::ToNumber);
    // "&" passes the value unchanged.
  }

  void compileCall(const CallExpr& call) {
    const auto argc = static_cast<std::uint32_t>(call.args.size());
    if (routine_ && call.callee->kind() == SketchExprKind::Identifier) {
      const std::string& name = call.callee->as<IdentExpr>().name;
      if (name == "delay" || name == "delayMicroseconds") {
        const ResolvedName r = names_.resolve(name);
        // A sketch may give this name a meaning of its own; then it is called like any other
        // function. Only the predefined one becomes Suspend, for which just the arguments are
        // pushed and no callee.
        if (r.kind == ResolvedName::Kind::Global && r.global->kind == GlobalKind::Predefined) {
          for (const auto& arg : call.args) compileExpr(*arg);
          emit(OpCode::Suspend, argc, name == "delay" ? 1 : 1000);
          return;
        }
      }
    }
    // The callee goes below its arguments, which follow from left to right; Call finds it through
    // argc.
    compileExpr(*call.callee);
    for (const auto& arg : call.args) compileExpr(*arg);
    emit(OpCode::Call, argc, textConstant(describeCallee(*call.callee)));
  }

  const SketchProgram& program_;
  SketchMachine& m_;
  // Declared before names_, because members are initialised in declaration order and the
  // constructor hands this list to names_.
  std::vector<SketchRejection> rejections_;
  SketchNames names_;
  // All three caches hold indexes into the machine's one constant list, so entries must never be
  // removed from it or reordered.
  std::unordered_map<std::uint64_t, std::uint32_t> numberConstants_;
  std::unordered_map<std::string, std::uint32_t> textConstants_;
  std::unordered_map<int, std::uint32_t> predefinedConstants_;

  SketchFunctionCode* fn_ = nullptr;
  std::vector<std::uint32_t>* code_ = nullptr;
  int line_ = 0;
  int depth_ = 0;
  int maxDepth_ = 0;
  bool routine_ = false;
};

// Goes from parsing to compiling to running the top level, and stops at the first stage that
// fails. A rejected program therefore never executes any of its declarations.
SketchResult<CompiledSketch> compileChecked(std::string_view text, SketchEnvironment& environment) {
  SketchResult<SketchProgram> program = parseSketch(text);
  if (!program) return program.error();

  auto machine = std::make_shared<SketchMachine>(environment);
  SketchCompiler compiler(program.value(), *machine);
  const auto compiled = compiler.compile();
  if (const auto* rejection = std::get_if<SketchRejection>(&compiled)) {
    return makeSketchError(rejection->line, rejection->col, rejection->description);
  }
  const CompiledFunctions& functions = std::get<CompiledFunctions>(compiled);

  SketchStepGuard guard;
  SketchActivation topLevel(machine, functions.topLevel);
  // Runs the initializers before the routines are handed out, so setup and loop find the top-level
  // variables defined. A failure carries its line but no column, hence the 0.
  const SketchRunResult result = topLevel.resume(guard);
  if (result.status == SketchRunStatus::Failed) return SketchError{result.message, result.line, 0};
  // An index of -1 is passed on unchanged when the sketch has no setup or loop. Both routines
  // share the machine, and so its globals.
  return CompiledSketch{machine, SketchRoutine{machine, functions.setup}, SketchRoutine{machine, functions.loop}};
}

}  // namespace

SketchResult<CompiledSketch> compileSketch(std::string_view text, SketchEnvironment& environment) noexcept {
  try {
    return compileChecked(text, environment);
  } catch (const std::bad_alloc&) {
    // Must stay ahead of the std::exception handler, which would otherwise catch bad_alloc as its
    // base class. The handlers keep exceptions from leaving a noexcept function, which would end
    // the program.
    return SketchError{"Out of memory while compiling the sketch.", 0, 0};
  } catch (const std::exception& e) {
    return SketchError{std::string("Internal error while compiling the sketch: ") + e.what(), 0, 0};
  } catch (...) {
    return SketchError{"Internal error while compiling the sketch.", 0, 0};
  }
}

}  // namespace vw
