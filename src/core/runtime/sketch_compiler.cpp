// The sketch compiler: resolves names, rejects programs that cannot run, emits bytecode and runs the top-level declarations.
#include "runtime/sketch_compiler.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "runtime/sketch_parser.h"
#include "runtime/sketch_preprocessor.h"

namespace vw {
namespace {

enum class GlobalKind { literal, predefined, function, variable, stub };

struct GlobalInfo {
  int slot;
  GlobalKind kind;
};

struct Rejection {
  int line;
  int col;
  std::string description;
};

bool isDeclaration(const SketchStmt& stmt) {
  return stmt.kind() == SketchStmtKind::varDecl || stmt.kind() == SketchStmtKind::objectDecl;
}

const std::string& declaredName(const SketchStmt& stmt) {
  return stmt.kind() == SketchStmtKind::varDecl ? stmt.as<VarDeclStmt>().name : stmt.as<ObjectDeclStmt>().name;
}

OpCode binaryOpCode(std::string_view op) {
  if (op == "+") return OpCode::ADD;
  if (op == "-") return OpCode::SUB;
  if (op == "*") return OpCode::MUL;
  if (op == "/") return OpCode::DIV;
  if (op == "%") return OpCode::MOD;
  if (op == "&") return OpCode::BIT_AND;
  if (op == "|") return OpCode::BIT_OR;
  if (op == "^") return OpCode::BIT_XOR;
  if (op == "<<") return OpCode::SHL;
  if (op == ">>") return OpCode::SHR;
  if (op == "==") return OpCode::EQ;
  if (op == "!=") return OpCode::NE;
  if (op == "<") return OpCode::LT;
  if (op == "<=") return OpCode::LE;
  if (op == ">") return OpCode::GT;
  return OpCode::GE;
}

OpCode jumpUnless(OpCode comparison) {
  switch (comparison) {
    case OpCode::LT: return OpCode::JUMP_UNLESS_LT;
    case OpCode::LE: return OpCode::JUMP_UNLESS_LE;
    case OpCode::GT: return OpCode::JUMP_UNLESS_GT;
    case OpCode::GE: return OpCode::JUMP_UNLESS_GE;
    case OpCode::EQ: return OpCode::JUMP_UNLESS_EQ;
    default: return OpCode::JUMP_UNLESS_NE;
  }
}

// "+=" -> ADD and so on.
OpCode compoundOpCode(std::string_view op) { return binaryOpCode(op.substr(0, 1)); }

std::string describeCallee(const SketchExpr& expr) {
  switch (expr.kind()) {
    case SketchExprKind::ident: return expr.as<IdentExpr>().name;
    case SketchExprKind::member: {
      const auto& member = expr.as<MemberExpr>();
      return describeCallee(*member.object) + "." + member.property;
    }
    case SketchExprKind::call: return describeCallee(*expr.as<CallExpr>().callee) + "(...)";
    case SketchExprKind::num: return "number";
    case SketchExprKind::str: return "text";
    default: return "expression";
  }
}

class SketchCompiler {
 public:
  SketchCompiler(SketchProgram& program, SketchMachine& machine) : program_(program), m_(machine) {}

  // Builds everything; the init function index, or the first rejection.
  std::optional<Rejection> compile(int& initFunction, int& setupFunction, int& loopFunction) {
    declarePredefined();
    declareSketchGlobals();
    createStubs();
    for (size_t i = 0; i < program_.functions.size(); ++i) compileFunction(program_.functions[i], static_cast<int>(i));
    initFunction = compileTopLevel();
    setupFunction = lastFunctionNamed("setup");
    loopFunction = lastFunctionNamed("loop");
    if (rejections_.empty()) return std::nullopt;
    return *std::min_element(rejections_.begin(), rejections_.end(), [](const Rejection& a, const Rejection& b) {
      return a.line != b.line ? a.line < b.line : a.col < b.col;
    });
  }

  void reject(int line, int col, std::string description) {
    rejections_.push_back(Rejection{line, col, std::move(description)});
  }

 private:
  struct Scope {
    std::vector<std::pair<std::string, int>> declared;
    std::vector<std::string> pending;  // declared later in this scope
    int slotStart = 0;
  };

  struct Resolved {
    enum class Kind { local, beforeDeclaration, global, notVisible } kind;
    int index = 0;
    const GlobalInfo* global = nullptr;
  };

  // ---- globals ----

  int addGlobal(const std::string& name, SketchValue value, GlobalKind kind) {
    const int slot = static_cast<int>(m_.globals.size());
    m_.globals.push_back(std::move(value));
    m_.globalNames.push_back(name);
    globals_[name] = GlobalInfo{slot, kind};
    return slot;
  }

  bool isPredefined(const std::string& name) const {
    const auto it = globals_.find(name);
    return it != globals_.end() && (it->second.kind == GlobalKind::predefined || it->second.kind == GlobalKind::literal);
  }

  void declarePredefined() {
    addGlobal("true", SketchValue::boolean(true), GlobalKind::literal);
    addGlobal("false", SketchValue::boolean(false), GlobalKind::literal);
    addGlobal("null", SketchValue::null(), GlobalKind::literal);
    addGlobal("undefined", SketchValue(), GlobalKind::literal);
    addGlobal("this", SketchValue(), GlobalKind::literal);
    addGlobal("delay", SketchValue::native(BUILTIN_DELAY), GlobalKind::predefined);
    addGlobal("delayMicroseconds", SketchValue::native(BUILTIN_DELAY_MICROSECONDS), GlobalKind::predefined);
    m_.nativeNames[BUILTIN_DELAY] = "delay";
    m_.nativeNames[BUILTIN_DELAY_MICROSECONDS] = "delayMicroseconds";
    for (SketchPredefined& p : m_.environment->predefinedNames()) {
      if (globals_.count(p.name)) continue;
      SketchValue value;
      switch (p.kind) {
        case SketchPredefined::Kind::number: value = SketchValue::number(p.number); break;
        case SketchPredefined::Kind::text: value = makeSketchText(m_.heap, p.text); break;
        case SketchPredefined::Kind::function:
          value = SketchValue::native(p.functionId);
          m_.nativeNames[p.functionId] = p.name;
          break;
        case SketchPredefined::Kind::object: {
          auto object = std::make_unique<SketchObject>();
          object->name = p.name;
          for (const auto& [member, id] : p.members) {
            object->members.emplace_back(m_.memberIndex(member), SketchValue::native(id));
            m_.nativeNames[id] = member;
          }
          value = SketchValue::object(object.get());
          m_.objects.push_back(std::move(object));
          break;
        }
      }
      addGlobal(p.name, std::move(value), GlobalKind::predefined);
    }
  }

  void declareSketchGlobals() {
    for (size_t i = 0; i < program_.functions.size(); ++i) {
      const SketchFunction& fn = program_.functions[i];
      SketchFunctionCode code;
      code.name = fn.name;
      code.paramCount = static_cast<int>(fn.params.size());
      code.isRoutine = fn.name == "setup" || fn.name == "loop";
      m_.functions.push_back(std::move(code));
      if (isPredefined(fn.name)) {
        reject(fn.line, fn.col, "'" + fn.name + "' is a predefined name and cannot be declared again");
        continue;
      }
      const auto it = globals_.find(fn.name);
      if (it != globals_.end()) {
        m_.globals[static_cast<size_t>(it->second.slot)] = SketchValue::function(static_cast<int>(i));
      } else {
        addGlobal(fn.name, SketchValue::function(static_cast<int>(i)), GlobalKind::function);
      }
    }
    for (const SketchStmtPtr& stmt : program_.topLevel) {
      const std::string& name = declaredName(*stmt);
      const bool object = stmt->kind() == SketchStmtKind::objectDecl;
      if (isPredefined(name)) {
        if (!object) reject(stmt->line, stmt->col, "'" + name + "' is a predefined name and cannot be declared again");
        continue;
      }
      const auto it = globals_.find(name);
      if (it != globals_.end()) {
        reject(stmt->line, stmt->col,
               "'" + name + "' is already declared" + (it->second.kind == GlobalKind::function ? " as a function" : ""));
        continue;
      }
      addGlobal(name, SketchValue::hole(), GlobalKind::variable);
    }
  }

  // ---- undeclared names ----

  void collectDeclared(const SketchStmt& stmt, std::unordered_set<std::string>& names) const {
    switch (stmt.kind()) {
      case SketchStmtKind::varDecl: names.insert(stmt.as<VarDeclStmt>().name); break;
      case SketchStmtKind::objectDecl:
        if (!isPredefined(stmt.as<ObjectDeclStmt>().name)) names.insert(stmt.as<ObjectDeclStmt>().name);
        break;
      case SketchStmtKind::block:
        for (const auto& s : stmt.as<BlockStmt>().body) collectDeclared(*s, names);
        break;
      case SketchStmtKind::if_: {
        const auto& s = stmt.as<IfStmt>();
        collectDeclared(*s.consequent, names);
        if (s.alternate) collectDeclared(*s.alternate, names);
        break;
      }
      case SketchStmtKind::while_: collectDeclared(*stmt.as<WhileStmt>().body, names); break;
      case SketchStmtKind::for_: {
        const auto& s = stmt.as<ForStmt>();
        if (s.init) collectDeclared(*s.init, names);
        collectDeclared(*s.body, names);
        break;
      }
      default: break;
    }
  }

  void collectUsedInExpr(const SketchExpr& expr, const std::unordered_set<std::string>& locals) {
    switch (expr.kind()) {
      case SketchExprKind::ident: {
        const std::string& name = expr.as<IdentExpr>().name;
        if (!globals_.count(name) && !locals.count(name) && undeclaredSet_.insert(name).second) {
          undeclared_.push_back(name);
        }
        break;
      }
      case SketchExprKind::member: collectUsedInExpr(*expr.as<MemberExpr>().object, locals); break;
      case SketchExprKind::call:
        collectUsedInExpr(*expr.as<CallExpr>().callee, locals);
        for (const auto& a : expr.as<CallExpr>().args) collectUsedInExpr(*a, locals);
        break;
      case SketchExprKind::unary: collectUsedInExpr(*expr.as<UnaryExpr>().argument, locals); break;
      case SketchExprKind::binary:
        collectUsedInExpr(*expr.as<BinaryExpr>().left, locals);
        collectUsedInExpr(*expr.as<BinaryExpr>().right, locals);
        break;
      case SketchExprKind::logical:
        collectUsedInExpr(*expr.as<LogicalExpr>().left, locals);
        collectUsedInExpr(*expr.as<LogicalExpr>().right, locals);
        break;
      case SketchExprKind::assign:
        collectUsedInExpr(*expr.as<AssignExpr>().target, locals);
        collectUsedInExpr(*expr.as<AssignExpr>().value, locals);
        break;
      case SketchExprKind::conditional:
        collectUsedInExpr(*expr.as<ConditionalExpr>().test, locals);
        collectUsedInExpr(*expr.as<ConditionalExpr>().consequent, locals);
        collectUsedInExpr(*expr.as<ConditionalExpr>().alternate, locals);
        break;
      default: break;
    }
  }

  void collectUsedInStmt(const SketchStmt& stmt, const std::unordered_set<std::string>& locals) {
    switch (stmt.kind()) {
      case SketchStmtKind::varDecl:
        if (stmt.as<VarDeclStmt>().init) collectUsedInExpr(*stmt.as<VarDeclStmt>().init, locals);
        break;
      case SketchStmtKind::objectDecl: break;
      case SketchStmtKind::block:
        for (const auto& s : stmt.as<BlockStmt>().body) collectUsedInStmt(*s, locals);
        break;
      case SketchStmtKind::if_: {
        const auto& s = stmt.as<IfStmt>();
        collectUsedInExpr(*s.test, locals);
        collectUsedInStmt(*s.consequent, locals);
        if (s.alternate) collectUsedInStmt(*s.alternate, locals);
        break;
      }
      case SketchStmtKind::while_:
        collectUsedInExpr(*stmt.as<WhileStmt>().test, locals);
        collectUsedInStmt(*stmt.as<WhileStmt>().body, locals);
        break;
      case SketchStmtKind::for_: {
        const auto& s = stmt.as<ForStmt>();
        if (s.init) collectUsedInStmt(*s.init, locals);
        if (s.test) collectUsedInExpr(*s.test, locals);
        if (s.update) collectUsedInExpr(*s.update, locals);
        collectUsedInStmt(*s.body, locals);
        break;
      }
      case SketchStmtKind::return_:
        if (stmt.as<ReturnStmt>().argument) collectUsedInExpr(*stmt.as<ReturnStmt>().argument, locals);
        break;
      case SketchStmtKind::exprStmt: collectUsedInExpr(*stmt.as<ExprStmt>().expr, locals); break;
    }
  }

  void createStubs() {
    const std::unordered_set<std::string> none;
    for (const SketchStmtPtr& stmt : program_.topLevel) collectUsedInStmt(*stmt, none);
    for (SketchFunction& fn : program_.functions) {
      std::unordered_set<std::string> locals(fn.params.begin(), fn.params.end());
      collectDeclared(*fn.body, locals);
      collectUsedInStmt(*fn.body, locals);
      functionLocals_.push_back(std::move(locals));
    }
    for (const std::string& name : undeclared_) {
      addGlobal(name, makeSketchStub(m_.heap, name), GlobalKind::stub);
    }
  }

  // ---- emitting ----

  void emit(OpCode op, int effect) {
    code_->push_back(static_cast<std::uint32_t>(op));
    adjust(effect);
  }
  void emit(OpCode op, std::uint32_t a, int effect) {
    code_->push_back(static_cast<std::uint32_t>(op));
    code_->push_back(a);
    adjust(effect);
  }
  void emit(OpCode op, std::uint32_t a, std::uint32_t b, int effect) {
    code_->push_back(static_cast<std::uint32_t>(op));
    code_->push_back(a);
    code_->push_back(b);
    adjust(effect);
  }
  void adjust(int effect) {
    depth_ += effect;
    maxDepth_ = std::max(maxDepth_, depth_);
  }
  // Emits a jump with its target to be patched; returns the operand's position.
  size_t emitJump(OpCode op, int effect) {
    emit(op, 0, effect);
    return code_->size() - 1;
  }
  void patch(size_t operand) { (*code_)[operand] = static_cast<std::uint32_t>(code_->size()); }
  std::uint32_t here() const { return static_cast<std::uint32_t>(code_->size()); }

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
    m_.constants.push_back(m_.globals[static_cast<size_t>(slot)]);
    predefinedConstants_[slot] = index;
    return index;
  }
  void emitFail(const std::string& message, int effect) { emit(OpCode::FAIL, textConstant(message), effect); }

  // ---- functions ----

  void beginFunction(SketchFunctionCode& code) {
    code_ = &code.code;
    depth_ = 0;
    maxDepth_ = 0;
    scopes_.clear();
    nextSlot_ = 0;
    maxSlots_ = 0;
  }
  void endFunction(SketchFunctionCode& code) {
    emit(OpCode::RETURN_UNSET, 0);
    code.slotCount = maxSlots_;
    code.maxStack = maxDepth_ + 2;
  }

  void compileFunction(const SketchFunction& fn, int index) {
    SketchFunctionCode& code = m_.functions[static_cast<size_t>(index)];
    beginFunction(code);
    routine_ = code.isRoutine;
    Scope params;
    for (const std::string& p : fn.params) {
      const bool duplicate = std::any_of(params.declared.begin(), params.declared.end(),
                                         [&](const auto& d) { return d.first == p; });
      if (duplicate) reject(fn.line, fn.col, "parameter '" + p + "' is declared twice");
      params.declared.emplace_back(p, nextSlot_++);
    }
    maxSlots_ = nextSlot_;
    scopes_.push_back(std::move(params));
    compileBlock(fn.body->as<BlockStmt>(), true);
    endFunction(code);
    routine_ = false;
  }

  int compileTopLevel() {
    SketchFunctionCode init;
    init.name = "(top level)";
    m_.functions.push_back(std::move(init));
    const int index = static_cast<int>(m_.functions.size() - 1);
    SketchFunctionCode& code = m_.functions.back();
    beginFunction(code);
    for (const SketchStmtPtr& stmt : program_.topLevel) {
      const std::string& name = declaredName(*stmt);
      const auto it = globals_.find(name);
      if (it == globals_.end() || it->second.kind != GlobalKind::variable) continue;
      if (stmt->kind() == SketchStmtKind::varDecl) {
        const auto& decl = stmt->as<VarDeclStmt>();
        if (decl.init) {
          compileExpr(*decl.init);
        } else {
          emit(OpCode::PUSH_UNSET, 1);
        }
      } else {
        const auto& decl = stmt->as<ObjectDeclStmt>();
        emit(OpCode::NEW_STUB, textConstant(decl.type + " " + decl.name), 1);
      }
      emit(OpCode::DEFINE_GLOBAL, static_cast<std::uint32_t>(it->second.slot), -1);
    }
    endFunction(code);
    return index;
  }

  int lastFunctionNamed(std::string_view name) const {
    for (size_t i = program_.functions.size(); i-- > 0;) {
      if (program_.functions[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }

  // ---- scopes ----

  // Opens a scope for the declarations directly among stmts.
  void openScope(const std::vector<const SketchStmt*>& stmts, bool functionBody) {
    Scope scope;
    scope.slotStart = nextSlot_;
    for (const SketchStmt* stmt : stmts) {
      if (!isDeclaration(*stmt)) continue;
      if (stmt->kind() == SketchStmtKind::objectDecl && isPredefined(stmt->as<ObjectDeclStmt>().name)) continue;
      const std::string& name = declaredName(*stmt);
      if (std::find(scope.pending.begin(), scope.pending.end(), name) != scope.pending.end()) {
        reject(stmt->line, stmt->col, "'" + name + "' is already declared in this block");
        continue;
      }
      if (functionBody) {
        const auto& params = scopes_.front().declared;
        if (std::any_of(params.begin(), params.end(), [&](const auto& p) { return p.first == name; })) {
          reject(stmt->line, stmt->col, "'" + name + "' is already declared as a parameter");
        }
      }
      scope.pending.push_back(name);
    }
    scopes_.push_back(std::move(scope));
  }
  void closeScope() {
    nextSlot_ = scopes_.back().slotStart;
    scopes_.pop_back();
  }

  int declareLocal(const std::string& name) {
    Scope& scope = scopes_.back();
    const auto it = std::find(scope.pending.begin(), scope.pending.end(), name);
    if (it != scope.pending.end()) scope.pending.erase(it);
    const int slot = nextSlot_++;
    maxSlots_ = std::max(maxSlots_, nextSlot_);
    scope.declared.emplace_back(name, slot);
    return slot;
  }

  Resolved resolve(const std::string& name) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      for (auto d = scope->declared.rbegin(); d != scope->declared.rend(); ++d) {
        if (d->first == name) return Resolved{Resolved::Kind::local, d->second, nullptr};
      }
      if (std::find(scope->pending.begin(), scope->pending.end(), name) != scope->pending.end()) {
        return Resolved{Resolved::Kind::beforeDeclaration, 0, nullptr};
      }
    }
    const auto it = globals_.find(name);
    if (it != globals_.end()) return Resolved{Resolved::Kind::global, it->second.slot, &it->second};
    return Resolved{Resolved::Kind::notVisible, 0, nullptr};
  }

  // ---- statements ----

  void compileBlock(const BlockStmt& block, bool functionBody) {
    std::vector<const SketchStmt*> stmts;
    stmts.reserve(block.body.size());
    for (const auto& s : block.body) stmts.push_back(s.get());
    openScope(stmts, functionBody);
    for (const SketchStmt* s : stmts) compileStmt(*s);
    closeScope();
  }

  // A loop body or branch: a declaration standing alone gets a scope of its own.
  void compileNested(const SketchStmt& stmt) {
    if (!isDeclaration(stmt)) {
      compileStmt(stmt);
      return;
    }
    openScope({&stmt}, false);
    compileStmt(stmt);
    closeScope();
  }

  void checkBranch(const SketchStmt* branch) {
    if (!branch || !isDeclaration(*branch)) return;
    if (branch->kind() == SketchStmtKind::objectDecl && isPredefined(branch->as<ObjectDeclStmt>().name)) return;
    reject(branch->line, branch->col, "a declaration cannot be the whole branch of an if or else — wrap it in braces");
  }

  void compileStmt(const SketchStmt& stmt) {
    switch (stmt.kind()) {
      case SketchStmtKind::varDecl: {
        const auto& decl = stmt.as<VarDeclStmt>();
        if (decl.init) {
          compileExpr(*decl.init);
        } else {
          emit(OpCode::PUSH_UNSET, 1);
        }
        const int slot = declareLocal(decl.name);
        emit(OpCode::SET_LOCAL, static_cast<std::uint32_t>(slot), 0);
        emit(OpCode::POP, -1);
        break;
      }
      case SketchStmtKind::objectDecl: {
        const auto& decl = stmt.as<ObjectDeclStmt>();
        if (isPredefined(decl.name)) break;
        emit(OpCode::NEW_STUB, textConstant(decl.type + " " + decl.name), 1);
        const int slot = declareLocal(decl.name);
        emit(OpCode::SET_LOCAL, static_cast<std::uint32_t>(slot), 0);
        emit(OpCode::POP, -1);
        break;
      }
      case SketchStmtKind::block: compileBlock(stmt.as<BlockStmt>(), false); break;
      case SketchStmtKind::if_: {
        const auto& s = stmt.as<IfStmt>();
        checkBranch(s.consequent.get());
        checkBranch(s.alternate.get());
        const size_t toElse = compileJumpUnless(*s.test);
        compileNested(*s.consequent);
        if (s.alternate) {
          const size_t toEnd = emitJump(OpCode::JUMP, 0);
          patch(toElse);
          compileNested(*s.alternate);
          patch(toEnd);
        } else {
          patch(toElse);
        }
        break;
      }
      case SketchStmtKind::while_: {
        const auto& s = stmt.as<WhileStmt>();
        const std::uint32_t top = here();
        const size_t exit = compileLoopTest(s.test.get());
        emit(OpCode::STEP, 0);
        compileNested(*s.body);
        emit(OpCode::JUMP, top, 0);
        patch(exit);
        break;
      }
      case SketchStmtKind::for_: {
        const auto& s = stmt.as<ForStmt>();
        std::vector<const SketchStmt*> init;
        if (s.init) init.push_back(s.init.get());
        openScope(init, false);
        if (s.init) compileStmt(*s.init);
        const std::uint32_t top = here();
        const size_t exit = compileLoopTest(s.test.get());
        emit(OpCode::STEP, 0);
        compileNested(*s.body);
        if (s.update) compileEffect(*s.update);
        emit(OpCode::JUMP, top, 0);
        if (exit) patch(exit);
        closeScope();
        break;
      }
      case SketchStmtKind::return_: {
        const auto& s = stmt.as<ReturnStmt>();
        if (s.argument) {
          compileExpr(*s.argument);
          emit(OpCode::RETURN, -1);
        } else {
          emit(OpCode::RETURN_UNSET, 0);
        }
        break;
      }
      case SketchStmtKind::exprStmt: compileEffect(*stmt.as<ExprStmt>().expr); break;
    }
  }

  // Emits the loop test and the jump out; returns the jump's operand (0: no test).
  size_t compileLoopTest(const SketchExpr* test) {
    if (!test) return 0;
    if (test->kind() == SketchExprKind::binary) {
      const auto& b = test->as<BinaryExpr>();
      if (b.op == "<" && b.left->kind() == SketchExprKind::ident && b.right->kind() == SketchExprKind::num) {
        const Resolved r = resolve(b.left->as<IdentExpr>().name);
        if (r.kind == Resolved::Kind::local) {
          code_->push_back(static_cast<std::uint32_t>(OpCode::LOCAL_LT_JUMP));
          code_->push_back(static_cast<std::uint32_t>(r.index));
          code_->push_back(numberConstant(b.right->as<NumExpr>().value));
          code_->push_back(0);
          return code_->size() - 1;
        }
      }
    }
    return compileJumpUnless(*test);
  }

  // An expression whose value is not needed.
  void compileEffect(const SketchExpr& expr) {
    if (expr.kind() == SketchExprKind::assign) {
      const auto& a = expr.as<AssignExpr>();
      if (a.target->kind() == SketchExprKind::ident) {
        const Resolved r = resolve(a.target->as<IdentExpr>().name);
        if (r.kind == Resolved::Kind::local) {
          if (a.op != "=") {
            emit(OpCode::GET_LOCAL, static_cast<std::uint32_t>(r.index), 1);
            compileExpr(*a.value);
            emit(compoundOpCode(a.op), -1);
          } else {
            compileExpr(*a.value);
          }
          emit(OpCode::STORE_LOCAL, static_cast<std::uint32_t>(r.index), -1);
          return;
        }
      }
    }
    if (expr.kind() == SketchExprKind::unary) {
      const auto& u = expr.as<UnaryExpr>();
      if ((u.op == "++" || u.op == "--") && u.argument->kind() == SketchExprKind::ident) {
        const Resolved r = resolve(u.argument->as<IdentExpr>().name);
        if (r.kind == Resolved::Kind::local) {
          emit(OpCode::INC_LOCAL, static_cast<std::uint32_t>(r.index),
               (u.op == "--" ? INC_DECREMENT : 0) | INC_DISCARD, 0);
          return;
        }
      }
    }
    compileExpr(expr);
    emit(OpCode::POP, -1);
  }

  // Emits a test and a jump taken when it is falsy; returns the jump's operand.
  size_t compileJumpUnless(const SketchExpr& test) {
    if (test.kind() == SketchExprKind::binary) {
      const auto& b = test.as<BinaryExpr>();
      const OpCode op = binaryOpCode(b.op);
      if (op == OpCode::LT || op == OpCode::LE || op == OpCode::GT || op == OpCode::GE || op == OpCode::EQ ||
          op == OpCode::NE) {
        compileExpr(*b.left);
        compileExpr(*b.right);
        return emitJump(jumpUnless(op), -2);
      }
    }
    compileExpr(test);
    return emitJump(OpCode::JUMP_IF_FALSE, -1);
  }

  // ---- expressions ----

  void compileExpr(const SketchExpr& expr) {
    switch (expr.kind()) {
      case SketchExprKind::num: emit(OpCode::CONST, numberConstant(expr.as<NumExpr>().value), 1); break;
      case SketchExprKind::str: emit(OpCode::CONST, textConstant(expr.as<StrExpr>().value), 1); break;
      case SketchExprKind::ident: compileRead(expr.as<IdentExpr>().name); break;
      case SketchExprKind::member: {
        const auto& member = expr.as<MemberExpr>();
        compileExpr(*member.object);
        emit(OpCode::GET_MEMBER, static_cast<std::uint32_t>(m_.memberIndex(member.property)), 0);
        break;
      }
      case SketchExprKind::call: compileCall(expr.as<CallExpr>()); break;
      case SketchExprKind::unary: compileUnary(expr, expr.as<UnaryExpr>()); break;
      case SketchExprKind::binary: {
        const auto& b = expr.as<BinaryExpr>();
        compileExpr(*b.left);
        if (b.right->kind() == SketchExprKind::num && b.op.size() == 1 && std::string_view("+-*/%").find(b.op[0]) != std::string_view::npos) {
          // A number on the right: one instruction with the constant in it.
          const OpCode op = b.op == "+" ? OpCode::ADD_CONST
                            : b.op == "-" ? OpCode::SUB_CONST
                            : b.op == "*" ? OpCode::MUL_CONST
                            : b.op == "/" ? OpCode::DIV_CONST
                                          : OpCode::MOD_CONST;
          emit(op, numberConstant(b.right->as<NumExpr>().value), 0);
          adjust(1);  // ADD_CONST may use one slot above the top
          adjust(-1);
          break;
        }
        compileExpr(*b.right);
        emit(binaryOpCode(b.op), -1);
        break;
      }
      case SketchExprKind::logical: {
        const auto& l = expr.as<LogicalExpr>();
        compileExpr(*l.left);
        const size_t end = emitJump(l.op == "&&" ? OpCode::AND : OpCode::OR, -1);
        compileExpr(*l.right);
        patch(end);
        break;
      }
      case SketchExprKind::assign: compileAssign(expr, expr.as<AssignExpr>()); break;
      case SketchExprKind::conditional: {
        const auto& c = expr.as<ConditionalExpr>();
        compileExpr(*c.test);
        const size_t toElse = emitJump(OpCode::JUMP_IF_FALSE, -1);
        compileExpr(*c.consequent);
        const size_t toEnd = emitJump(OpCode::JUMP, 0);
        adjust(-1);
        patch(toElse);
        compileExpr(*c.alternate);
        patch(toEnd);
        break;
      }
    }
  }

  std::string notDeclaredHere(const std::string& name) const {
    return "'" + name + "' is not declared in this scope.";
  }
  std::string usedBeforeDeclaration(const std::string& name) const {
    return "'" + name + "' is used before its declaration.";
  }

  void compileRead(const std::string& name) {
    const Resolved r = resolve(name);
    switch (r.kind) {
      case Resolved::Kind::local: emit(OpCode::GET_LOCAL, static_cast<std::uint32_t>(r.index), 1); break;
      case Resolved::Kind::beforeDeclaration: emitFail(usedBeforeDeclaration(name), 1); break;
      case Resolved::Kind::notVisible: emitFail(notDeclaredHere(name), 1); break;
      case Resolved::Kind::global: {
        const SketchValue& value = m_.globals[static_cast<size_t>(r.index)];
        switch (r.global->kind) {
          case GlobalKind::literal:
            if (value.type() == SketchValueType::boolean) {
              emit(value.asBoolean() ? OpCode::PUSH_TRUE : OpCode::PUSH_FALSE, 1);
            } else if (value.type() == SketchValueType::null) {
              emit(OpCode::PUSH_NULL, 1);
            } else {
              emit(OpCode::PUSH_UNSET, 1);
            }
            break;
          case GlobalKind::predefined: emit(OpCode::CONST, predefinedConstant(r.index), 1); break;
          default: emit(OpCode::GET_GLOBAL, static_cast<std::uint32_t>(r.index), 1); break;
        }
        break;
      }
    }
  }

  // Stores the value on top of the stack into a name, keeping it there.
  void compileStore(const std::string& name) {
    const Resolved r = resolve(name);
    switch (r.kind) {
      case Resolved::Kind::local: emit(OpCode::SET_LOCAL, static_cast<std::uint32_t>(r.index), 0); break;
      case Resolved::Kind::beforeDeclaration: emitFail(usedBeforeDeclaration(name), 0); break;
      case Resolved::Kind::notVisible: emitFail(notDeclaredHere(name), 0); break;
      case Resolved::Kind::global:
        if (r.global->kind == GlobalKind::predefined || r.global->kind == GlobalKind::literal) {
          emitFail("Cannot assign to '" + name + "': it is a predefined name.", 0);
        } else {
          emit(OpCode::SET_GLOBAL, static_cast<std::uint32_t>(r.index), 0);
        }
        break;
    }
  }

  bool checkTarget(const SketchExpr& at, const SketchExpr& target) {
    if (target.kind() == SketchExprKind::ident || target.kind() == SketchExprKind::member) return true;
    reject(at.line, at.col, "only a variable or a member can be assigned to");
    return false;
  }

  void compileAssign(const SketchExpr& expr, const AssignExpr& a) {
    if (!checkTarget(expr, *a.target)) {
      emit(OpCode::PUSH_UNSET, 1);
      return;
    }
    const bool compound = a.op != "=";
    if (a.target->kind() == SketchExprKind::ident) {
      const std::string& name = a.target->as<IdentExpr>().name;
      if (compound) {
        compileRead(name);
        compileExpr(*a.value);
        emit(compoundOpCode(a.op), -1);
      } else {
        compileExpr(*a.value);
      }
      compileStore(name);
      return;
    }
    const auto& member = a.target->as<MemberExpr>();
    const auto name = static_cast<std::uint32_t>(m_.memberIndex(member.property));
    compileExpr(*member.object);
    if (compound) {
      emit(OpCode::DUP, 1);
      emit(OpCode::GET_MEMBER, name, 0);
      compileExpr(*a.value);
      emit(compoundOpCode(a.op), -1);
    } else {
      compileExpr(*a.value);
    }
    emit(OpCode::SET_MEMBER, name, -1);
  }

  void compileUnary(const SketchExpr& expr, const UnaryExpr& u) {
    if (u.op == "++" || u.op == "--") {
      if (!checkTarget(expr, *u.argument)) {
        emit(OpCode::PUSH_UNSET, 1);
        return;
      }
      const std::uint32_t mode = (u.op == "--" ? INC_DECREMENT : 0) | (u.prefix ? 0 : INC_POSTFIX);
      if (u.argument->kind() == SketchExprKind::member) {
        const auto& member = u.argument->as<MemberExpr>();
        compileExpr(*member.object);
        emit(OpCode::INC_MEMBER, static_cast<std::uint32_t>(m_.memberIndex(member.property)), mode, 0);
        return;
      }
      const std::string& name = u.argument->as<IdentExpr>().name;
      const Resolved r = resolve(name);
      if (r.kind == Resolved::Kind::local) {
        emit(OpCode::INC_LOCAL, static_cast<std::uint32_t>(r.index), mode, 1);
      } else if (r.kind == Resolved::Kind::beforeDeclaration) {
        emitFail(usedBeforeDeclaration(name), 1);
      } else if (r.kind == Resolved::Kind::notVisible) {
        emitFail(notDeclaredHere(name), 1);
      } else if (r.global->kind == GlobalKind::predefined || r.global->kind == GlobalKind::literal) {
        emitFail("Cannot assign to '" + name + "': it is a predefined name.", 1);
      } else {
        emit(OpCode::INC_GLOBAL, static_cast<std::uint32_t>(r.index), mode, 1);
      }
      return;
    }
    compileExpr(*u.argument);
    if (u.op == "!") emit(OpCode::NOT, 0);
    if (u.op == "-") emit(OpCode::NEGATE, 0);
    if (u.op == "+") emit(OpCode::TO_NUMBER, 0);
    // "&" passes the value unchanged.
  }

  void compileCall(const CallExpr& call) {
    const auto argc = static_cast<std::uint32_t>(call.args.size());
    if (routine_ && call.callee->kind() == SketchExprKind::ident) {
      const std::string& name = call.callee->as<IdentExpr>().name;
      if (name == "delay" || name == "delayMicroseconds") {
        const Resolved r = resolve(name);
        if (r.kind == Resolved::Kind::global && r.global->kind == GlobalKind::predefined) {
          for (const auto& arg : call.args) compileExpr(*arg);
          emit(OpCode::SUSPEND, argc, name == "delay" ? 1 : 1000, 1 - static_cast<int>(argc));
          return;
        }
      }
    }
    compileExpr(*call.callee);
    for (const auto& arg : call.args) compileExpr(*arg);
    emit(OpCode::CALL, argc, textConstant(describeCallee(*call.callee)), -static_cast<int>(argc));
  }

  SketchProgram& program_;
  SketchMachine& m_;
  std::unordered_map<std::string, GlobalInfo> globals_;
  std::vector<std::string> undeclared_;
  std::unordered_set<std::string> undeclaredSet_;
  std::vector<std::unordered_set<std::string>> functionLocals_;
  std::vector<Rejection> rejections_;
  std::unordered_map<std::uint64_t, std::uint32_t> numberConstants_;
  std::unordered_map<std::string, std::uint32_t> textConstants_;
  std::unordered_map<int, std::uint32_t> predefinedConstants_;

  std::vector<std::uint32_t>* code_ = nullptr;
  int depth_ = 0;
  int maxDepth_ = 0;
  std::vector<Scope> scopes_;
  int nextSlot_ = 0;
  int maxSlots_ = 0;
  bool routine_ = false;
};

Expected<CompiledSketch> compileChecked(std::string_view text, SketchEnvironment& environment) {
  SketchResult<std::string> preprocessed = preprocessSketch(text);
  if (!preprocessed) return Error{preprocessed.error().message};
  SketchResult<std::vector<SketchToken>> tokens = tokenizeSketch(preprocessed.value());
  if (!tokens) return Error{tokens.error().message};
  std::optional<Rejection> unsupportedWord;
  for (const SketchToken& token : tokens.value()) {
    if (token.type == SketchTokenType::ident && (token.value == "break" || token.value == "continue")) {
      unsupportedWord = Rejection{token.line, token.col, "'" + token.value + "' is not supported"};
      break;
    }
  }
  SketchParser parser(std::move(tokens.value()));
  SketchResult<SketchProgram> program = parser.parseProgram();
  if (!program) return Error{program.error().message};

  auto machine = std::make_shared<SketchMachine>(environment);
  SketchCompiler compiler(program.value(), *machine);
  if (unsupportedWord) compiler.reject(unsupportedWord->line, unsupportedWord->col, unsupportedWord->description);
  int init = -1;
  int setup = -1;
  int loop = -1;
  if (std::optional<Rejection> rejection = compiler.compile(init, setup, loop)) {
    return Error{makeSketchError(rejection->line, rejection->col, rejection->description).message};
  }

  SketchStepGuard guard;
  SketchActivation topLevel(machine, init);
  const SketchRunResult result = topLevel.resume(guard);
  if (result.status == SketchRunStatus::failed) return Error{result.message};
  return CompiledSketch{machine, SketchRoutine{machine, setup}, SketchRoutine{machine, loop}};
}

}  // namespace

Expected<CompiledSketch> compileSketch(std::string_view text, SketchEnvironment& environment) noexcept {
  try {
    return compileChecked(text, environment);
  } catch (const std::bad_alloc&) {
    return Error{"Out of memory while compiling the sketch."};
  } catch (const std::exception& e) {
    return Error{std::string("Internal error while compiling the sketch: ") + e.what()};
  } catch (...) {
    return Error{"Internal error while compiling the sketch."};
  }
}

}  // namespace vw
