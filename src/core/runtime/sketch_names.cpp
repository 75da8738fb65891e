// Name resolution for the sketch compiler: the globals of a sketch (predefined names, functions, top-level
// variables and stubs for names declared nowhere) and the block scopes of the function being compiled.
#include "runtime/sketch_names.h"

#include <algorithm>
#include <unordered_set>

namespace vw {

bool isDeclaration(const SketchStmt& stmt) {
  return stmt.kind() == SketchStmtKind::VarDecl || stmt.kind() == SketchStmtKind::ObjectDecl;
}

const std::string& declaredName(const SketchStmt& stmt) {
  return stmt.kind() == SketchStmtKind::VarDecl ? stmt.as<VarDeclStmt>().name : stmt.as<ObjectDeclStmt>().name;
}

namespace {

// The names a program uses that nothing declares, in order of first use.
class UndeclaredNames {
 public:
  explicit UndeclaredNames(const SketchNames& names) : names_(names) {}

  void collect(const SketchProgram& program) {
    const std::unordered_set<std::string> none;
    for (const SketchStmtPtr& stmt : program.topLevel) inStmt(*stmt, none);
    for (const SketchFunction& fn : program.functions) {
      std::unordered_set<std::string> locals(fn.params.begin(), fn.params.end());
      declaredIn(*fn.body, locals);
      inStmt(*fn.body, locals);
    }
  }

  const std::vector<std::string>& names() const { return ordered_; }

 private:
  // Every name declared anywhere in stmt, at any depth.
  void declaredIn(const SketchStmt& stmt, std::unordered_set<std::string>& names) const {
    switch (stmt.kind()) {
      case SketchStmtKind::VarDecl: names.insert(stmt.as<VarDeclStmt>().name); break;
      case SketchStmtKind::ObjectDecl:
        if (!names_.isPredefined(stmt.as<ObjectDeclStmt>().name)) names.insert(stmt.as<ObjectDeclStmt>().name);
        break;
      case SketchStmtKind::Block:
        for (const auto& s : stmt.as<BlockStmt>().body) declaredIn(*s, names);
        break;
      case SketchStmtKind::If: {
        const auto& s = stmt.as<IfStmt>();
        declaredIn(*s.consequent, names);
        if (s.alternate) declaredIn(*s.alternate, names);
        break;
      }
      case SketchStmtKind::While: declaredIn(*stmt.as<WhileStmt>().body, names); break;
      case SketchStmtKind::For: {
        const auto& s = stmt.as<ForStmt>();
        if (s.init) declaredIn(*s.init, names);
        declaredIn(*s.body, names);
        break;
      }
      default: break;
    }
  }

  void inExpr(const SketchExpr& expr, const std::unordered_set<std::string>& locals) {
    switch (expr.kind()) {
      case SketchExprKind::Identifier: {
        const std::string& name = expr.as<IdentExpr>().name;
        if (!names_.findGlobal(name) && !locals.count(name) && seen_.insert(name).second) ordered_.push_back(name);
        break;
      }
      case SketchExprKind::Member: inExpr(*expr.as<MemberExpr>().object, locals); break;
      case SketchExprKind::Call:
        inExpr(*expr.as<CallExpr>().callee, locals);
        for (const auto& a : expr.as<CallExpr>().args) inExpr(*a, locals);
        break;
      case SketchExprKind::Unary: inExpr(*expr.as<UnaryExpr>().argument, locals); break;
      case SketchExprKind::Binary:
        inExpr(*expr.as<BinaryExpr>().left, locals);
        inExpr(*expr.as<BinaryExpr>().right, locals);
        break;
      case SketchExprKind::Logical:
        inExpr(*expr.as<LogicalExpr>().left, locals);
        inExpr(*expr.as<LogicalExpr>().right, locals);
        break;
      case SketchExprKind::Assign:
        inExpr(*expr.as<AssignExpr>().target, locals);
        inExpr(*expr.as<AssignExpr>().value, locals);
        break;
      case SketchExprKind::Conditional:
        inExpr(*expr.as<ConditionalExpr>().test, locals);
        inExpr(*expr.as<ConditionalExpr>().consequent, locals);
        inExpr(*expr.as<ConditionalExpr>().alternate, locals);
        break;
      default: break;
    }
  }

  void inStmt(const SketchStmt& stmt, const std::unordered_set<std::string>& locals) {
    switch (stmt.kind()) {
      case SketchStmtKind::VarDecl:
        if (stmt.as<VarDeclStmt>().init) inExpr(*stmt.as<VarDeclStmt>().init, locals);
        break;
      case SketchStmtKind::ObjectDecl: break;
      case SketchStmtKind::Block:
        for (const auto& s : stmt.as<BlockStmt>().body) inStmt(*s, locals);
        break;
      case SketchStmtKind::If: {
        const auto& s = stmt.as<IfStmt>();
        inExpr(*s.test, locals);
        inStmt(*s.consequent, locals);
        if (s.alternate) inStmt(*s.alternate, locals);
        break;
      }
      case SketchStmtKind::While:
        inExpr(*stmt.as<WhileStmt>().test, locals);
        inStmt(*stmt.as<WhileStmt>().body, locals);
        break;
      case SketchStmtKind::For: {
        const auto& s = stmt.as<ForStmt>();
        if (s.init) inStmt(*s.init, locals);
        if (s.test) inExpr(*s.test, locals);
        if (s.update) inExpr(*s.update, locals);
        inStmt(*s.body, locals);
        break;
      }
      case SketchStmtKind::Return:
        if (stmt.as<ReturnStmt>().argument) inExpr(*stmt.as<ReturnStmt>().argument, locals);
        break;
      case SketchStmtKind::Expression: inExpr(*stmt.as<ExprStmt>().expr, locals); break;
    }
  }

  const SketchNames& names_;
  std::vector<std::string> ordered_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

// ---- globals ----

void SketchNames::declareGlobals(const SketchProgram& program) {
  declarePredefined();
  declareProgramNames(program);
  declareStubs(program);
}

const GlobalName* SketchNames::findGlobal(const std::string& name) const {
  const auto it = globals_.find(name);
  return it == globals_.end() ? nullptr : &it->second;
}

bool SketchNames::isPredefined(const std::string& name) const {
  const GlobalName* global = findGlobal(name);
  return global && (global->kind == GlobalKind::Predefined || global->kind == GlobalKind::Literal);
}

void SketchNames::reject(int line, int col, std::string description) {
  rejections_.push_back(SketchRejection{line, col, std::move(description)});
}

int SketchNames::addGlobal(const std::string& name, SketchValue value, GlobalKind kind) {
  const int slot = static_cast<int>(m_.globals.size());
  m_.globals.push_back(std::move(value));
  m_.globalNames.push_back(name);
  globals_[name] = GlobalName{slot, kind};
  return slot;
}

void SketchNames::declarePredefined() {
  addGlobal("true", SketchValue::boolean(true), GlobalKind::Literal);
  addGlobal("false", SketchValue::boolean(false), GlobalKind::Literal);
  addGlobal("null", SketchValue::null(), GlobalKind::Literal);
  addGlobal("undefined", SketchValue(), GlobalKind::Literal);
  addGlobal("this", SketchValue(), GlobalKind::Literal);
  addGlobal("delay", SketchValue::native(BUILTIN_DELAY), GlobalKind::Predefined);
  addGlobal("delayMicroseconds", SketchValue::native(BUILTIN_DELAY_MICROSECONDS), GlobalKind::Predefined);
  m_.nativeNames[BUILTIN_DELAY] = "delay";
  m_.nativeNames[BUILTIN_DELAY_MICROSECONDS] = "delayMicroseconds";
  for (SketchPredefined& p : m_.environment->predefinedNames()) {
    if (globals_.count(p.name)) continue;
    SketchValue value;
    switch (p.kind) {
      case SketchPredefined::Kind::Number: value = SketchValue::number(p.number); break;
      case SketchPredefined::Kind::Text: value = makeSketchText(m_.heap, p.text); break;
      case SketchPredefined::Kind::Function:
        value = SketchValue::native(p.functionId);
        m_.nativeNames[p.functionId] = p.name;
        break;
      case SketchPredefined::Kind::Object: {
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
    addGlobal(p.name, std::move(value), GlobalKind::Predefined);
  }
}

void SketchNames::declareProgramNames(const SketchProgram& program) {
  for (size_t i = 0; i < program.functions.size(); ++i) {
    const SketchFunction& fn = program.functions[i];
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
      // A later definition of a function replaces the earlier one.
      m_.globals[static_cast<size_t>(it->second.slot)] = SketchValue::function(static_cast<int>(i));
    } else {
      addGlobal(fn.name, SketchValue::function(static_cast<int>(i)), GlobalKind::Function);
    }
  }
  for (const SketchStmtPtr& stmt : program.topLevel) {
    const std::string& name = declaredName(*stmt);
    const bool object = stmt->kind() == SketchStmtKind::ObjectDecl;
    if (isPredefined(name)) {
      if (!object) reject(stmt->line, stmt->col, "'" + name + "' is a predefined name and cannot be declared again");
      continue;
    }
    const auto it = globals_.find(name);
    if (it != globals_.end()) {
      reject(stmt->line, stmt->col,
             "'" + name + "' is already declared" + (it->second.kind == GlobalKind::Function ? " as a function" : ""));
      continue;
    }
    addGlobal(name, SketchValue::hole(), GlobalKind::Variable);
  }
}

void SketchNames::declareStubs(const SketchProgram& program) {
  UndeclaredNames undeclared(*this);
  undeclared.collect(program);
  for (const std::string& name : undeclared.names()) {
    addGlobal(name, makeSketchStub(m_.heap, name), GlobalKind::Stub);
  }
}

// ---- scopes ----

void SketchNames::beginFunction(const SketchFunction* function) {
  scopes_.clear();
  nextSlot_ = 0;
  maxSlots_ = 0;
  if (!function) return;
  Scope params;
  for (const std::string& p : function->params) {
    const bool duplicate = std::any_of(params.declared.begin(), params.declared.end(),
                                       [&](const auto& d) { return d.first == p; });
    if (duplicate) reject(function->line, function->col, "parameter '" + p + "' is declared twice");
    params.declared.emplace_back(p, nextSlot_++);
  }
  maxSlots_ = nextSlot_;
  scopes_.push_back(std::move(params));
}

void SketchNames::openScope(const std::vector<const SketchStmt*>& stmts, bool functionBody) {
  Scope scope;
  scope.slotStart = nextSlot_;
  for (const SketchStmt* stmt : stmts) {
    if (!isDeclaration(*stmt)) continue;
    if (stmt->kind() == SketchStmtKind::ObjectDecl && isPredefined(stmt->as<ObjectDeclStmt>().name)) continue;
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

void SketchNames::closeScope() {
  nextSlot_ = scopes_.back().slotStart;
  scopes_.pop_back();
}

int SketchNames::declareLocal(const std::string& name) {
  Scope& scope = scopes_.back();
  const auto it = std::find(scope.pending.begin(), scope.pending.end(), name);
  if (it != scope.pending.end()) scope.pending.erase(it);
  const int slot = nextSlot_++;
  maxSlots_ = std::max(maxSlots_, nextSlot_);
  scope.declared.emplace_back(name, slot);
  return slot;
}

ResolvedName SketchNames::resolve(const std::string& name) const {
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    for (auto d = scope->declared.rbegin(); d != scope->declared.rend(); ++d) {
      if (d->first == name) return ResolvedName{ResolvedName::Kind::Local, d->second, nullptr};
    }
    if (std::find(scope->pending.begin(), scope->pending.end(), name) != scope->pending.end()) {
      return ResolvedName{ResolvedName::Kind::BeforeDeclaration, 0, nullptr};
    }
  }
  if (const GlobalName* global = findGlobal(name)) {
    return ResolvedName{ResolvedName::Kind::Global, global->slot, global};
  }
  return ResolvedName{ResolvedName::Kind::NotVisible, 0, nullptr};
}

}  // namespace vw
