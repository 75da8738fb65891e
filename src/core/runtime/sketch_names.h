// Name resolution for the sketch compiler: the globals of a sketch (predefined names, functions, top-level
// variables and stubs for names declared nowhere) and the block scopes of the function being compiled.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/sketch_ast.h"
#include "runtime/sketch_machine.h"

namespace vw {

// A program that cannot run, found before it does: where, and why.
struct SketchRejection {
  int line = 0;
  int col = 0;
  std::string description;
};

enum class GlobalKind { Literal, Predefined, Function, Variable, Stub };

struct GlobalName {
  int slot;
  GlobalKind kind;
};

// What a name stands for at one place of a function.
struct ResolvedName {
  enum class Kind { Local, BeforeDeclaration, Global, NotVisible } kind;
  int index = 0;                     // Local: the slot; Global: the global's slot
  const GlobalName* global = nullptr;  // Global only
};

bool isDeclaration(const SketchStmt& stmt);
const std::string& declaredName(const SketchStmt& stmt);

// The names of one sketch. Declaring fills the machine's globals and function
// table and reports the declarations that cannot stand to rejections.
class SketchNames {
 public:
  SketchNames(SketchMachine& machine, std::vector<SketchRejection>& rejections)
      : m_(machine), rejections_(rejections) {}

  // The language's and the environment's predefined names, the program's
  // functions and top-level variables, then a stub for every name the program
  // uses without declaring it anywhere.
  void declareGlobals(const SketchProgram& program);

  const GlobalName* findGlobal(const std::string& name) const;
  bool isPredefined(const std::string& name) const;

  // ---- the scopes of the function being compiled ----

  // Starts a function with its parameters in slots 0..n-1.
  void beginFunction(const SketchFunction* function);
  // Opens a scope for the declarations directly among stmts.
  void openScope(const std::vector<const SketchStmt*>& stmts, bool functionBody);
  void closeScope();
  // Gives a declared name its slot in the innermost scope.
  int declareLocal(const std::string& name);
  ResolvedName resolve(const std::string& name) const;
  // Slots the function needs: the most live at once.
  int slotCount() const { return maxSlots_; }

 private:
  struct Scope {
    std::vector<std::pair<std::string, int>> declared;
    std::vector<std::string> pending;  // declared later in this scope
    int slotStart = 0;
  };

  int addGlobal(const std::string& name, SketchValue value, GlobalKind kind);
  void declarePredefined();
  void declareProgramNames(const SketchProgram& program);
  void declareStubs(const SketchProgram& program);
  void reject(int line, int col, std::string description);

  SketchMachine& m_;
  std::vector<SketchRejection>& rejections_;
  std::unordered_map<std::string, GlobalName> globals_;
  std::vector<Scope> scopes_;
  int nextSlot_ = 0;
  int maxSlots_ = 0;
};

}  // namespace vw
