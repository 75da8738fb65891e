// The sketch parser: recursive descent from tokens to a SketchProgram, stopping at the first error.
#include "runtime/sketch_parser.h"

#include <algorithm>
#include <exception>

#include "runtime/sketch_preprocessor.h"

namespace vw {
namespace {

// Runs sketch text through the preprocessor and the tokenizer, then walks the token vector with a
// single cursor, pos, to build the program tree. parseProgram loops over top-level declarations;
// function bodies go through the statement methods, which call down one method per precedence
// level for expressions. A syntax error is thrown from whatever depth it is found at and turned
// into a result in parseProgram, so the methods between need no error paths. The token vector does
// not change after construction, which is why methods can keep references to tokens while the
// cursor moves on. Two limits protect the stack: NestingGuard bounds recursion, and makeExpr
// bounds the height of trees built by loops.
constexpr std::string_view KNOWN_TYPE_WORDS[] = {"void", "int",  "long", "short",   "float", "double",
                                                 "byte", "bool", "boolean", "char", "String"};

bool isModifierWord(std::string_view word) { return word == "unsigned" || word == "const"; }

// The type check keeps a text literal whose content is "(" from being taken for a parenthesis.
bool isPunct(const SketchToken& token, std::string_view text) {
  return token.type == SketchTokenType::Punctuator && token.value == text;
}

struct OperatorSpelling {
  std::string_view text;
  SketchOperator op;
  int level = -1;  // binary operators only
};

// By level, from 0 (||) to 9 (* / %): a higher level binds tighter.
constexpr OperatorSpelling BINARY_OPERATORS[] = {
    {"||", SketchOperator::Or, 0},         {"&&", SketchOperator::And, 1},
    {"|", SketchOperator::BitOr, 2},       {"^", SketchOperator::BitXor, 3},
    {"&", SketchOperator::BitAnd, 4},      {"==", SketchOperator::Equal, 5},
    {"!=", SketchOperator::NotEqual, 5},   {"<", SketchOperator::Less, 6},
    {"<=", SketchOperator::LessEqual, 6},  {">", SketchOperator::Greater, 6},
    {">=", SketchOperator::GreaterEqual, 6}, {"<<", SketchOperator::ShiftLeft, 7},
    {">>", SketchOperator::ShiftRight, 7}, {"+", SketchOperator::Add, 8},
    {"-", SketchOperator::Subtract, 8},    {"*", SketchOperator::Multiply, 9},
    {"/", SketchOperator::Divide, 9},      {"%", SketchOperator::Remainder, 9},
};

constexpr OperatorSpelling PREFIX_OPERATORS[] = {
    {"!", SketchOperator::Not},        {"-", SketchOperator::Negate},        {"+", SketchOperator::Plus},
    {"&", SketchOperator::AddressOf},  {"++", SketchOperator::Increment},    {"--", SketchOperator::Decrement},
};

// Compound assignments carry the plain arithmetic operator: "+=" is stored as Add, and only "=" as
// Assign.
constexpr OperatorSpelling ASSIGNMENT_OPERATORS[] = {
    {"=", SketchOperator::Assign},     {"+=", SketchOperator::Add},          {"-=", SketchOperator::Subtract},
    {"*=", SketchOperator::Multiply},  {"/=", SketchOperator::Divide},       {"%=", SketchOperator::Remainder},
};

// The caller picks the table because some spellings are in more than one: "-" is Subtract among
// the binary operators and Negate among the prefix ones.
template <std::size_t N>
std::optional<SketchOperator> findOperator(const OperatorSpelling (&spellings)[N], const SketchToken& token) {
  if (token.type != SketchTokenType::Punctuator) return std::nullopt;
  for (const OperatorSpelling& spelling : spellings) {
    if (spelling.text == token.value) return spelling.op;
  }
  return std::nullopt;
}

bool isAssignmentOperator(const SketchToken& token) { return findOperator(ASSIGNMENT_OPERATORS, token).has_value(); }

bool isPrefixOperator(const SketchToken& token) { return findOperator(PREFIX_OPERATORS, token).has_value(); }

// These words have no statement form here: "break;" parses as an expression statement holding an
// identifier. The parser therefore records the first one it passes instead of failing on it.
bool isUnsupportedWord(const SketchToken& token) {
  return token.type == SketchTokenType::Identifier && (token.value == "break" || token.value == "continue");
}

// Levels up to this one, || and &&, become LogicalExpr nodes; the tighter levels become BinaryExpr
// nodes.
constexpr int LOGICAL_AND_LEVEL = 1;

// The binary operator level of a token, or -1.
int binaryLevel(const SketchToken& token) {
  if (token.type != SketchTokenType::Punctuator) return -1;
  for (const OperatorSpelling& spelling : BINARY_OPERATORS) {
    if (spelling.text == token.value) return spelling.level;
  }
  return -1;
}

std::string foundText(const SketchToken& token) {
  return token.type == SketchTokenType::End ? "<end of input>" : token.value;
}

template <class Node>
SketchStmtPtr makeStmt(const SketchToken& at, Node node) {
  auto stmt = std::make_unique<SketchStmt>();
  stmt->node = std::move(node);
  stmt->line = at.line;
  stmt->col = at.col;
  return stmt;
}

}  // namespace

bool isKnownTypeWord(std::string_view word) {
  return std::find(std::begin(KNOWN_TYPE_WORDS), std::end(KNOWN_TYPE_WORDS), word) != std::end(KNOWN_TYPE_WORDS);
}

// Makes sure the list ends in an End token, placed where the last real token was. peek falls back
// on that token, next stops at it, and looking one past a matched ")" stays in range because of
// it.
SketchParser::SketchParser(std::vector<SketchToken> tokens) : tokens(std::move(tokens)) {
  // The parameter has the same name as the member and has already been moved from, so this-> is
  // needed to reach the real list.
  if (this->tokens.empty() || this->tokens.back().type != SketchTokenType::End) {
    SketchToken eof;
    if (!this->tokens.empty()) {
      eof.line = this->tokens.back().line;
      eof.col = this->tokens.back().col;
    }
    this->tokens.push_back(eof);
  }
}

// The check comes before the increment: when it throws, the destructor does not run, so depth_
// counts just the guards that were fully constructed.
SketchParser::NestingGuard::NestingGuard(SketchParser& parser) : parser_(parser) {
  if (parser_.depth_ >= MAX_NESTING) {
    parser_.error("nesting too deep (more than " + std::to_string(MAX_NESTING) + " levels)");
  }
  ++parser_.depth_;
}

// ---- cursor ----

const SketchToken& SketchParser::peek(int offset) const {
  // An offset past the end yields the End token, so lookahead needs no bounds checks of its own.
  const size_t index = pos + static_cast<size_t>(offset);
  return index < tokens.size() ? tokens[index] : tokens.back();
}

// Matches keywords as well as punctuation, since the parser sees keywords as identifier tokens.
// Text literals are excluded, so a string containing "if" does not start a statement.
bool SketchParser::at(std::string_view text) const {
  const SketchToken& token = peek();
  return (token.type == SketchTokenType::Punctuator || token.type == SketchTokenType::Identifier) && token.value == text;
}

const SketchToken& SketchParser::next() {
  const SketchToken& token = tokens[pos];
  // The cursor stays on End, so pos is a valid index however often this is called at the end of
  // input.
  if (token.type != SketchTokenType::End) ++pos;
  noteUnsupported(token);
  return token;
}

// Skipped tokens still go through noteUnsupported, so a word inside skipped parentheses is
// recorded just like one that is parsed.
void SketchParser::skipTo(size_t index) {
  for (; pos < index; ++pos) noteUnsupported(tokens[pos]);
}

void SketchParser::noteUnsupported(const SketchToken& token) {
  // Only the first occurrence is kept; later ones leave the recorded position alone.
  if (!unsupportedWord_ && isUnsupportedWord(token)) {
    unsupportedWord_ = SketchUnsupportedWord{token.value, token.line, token.col};
  }
}

const SketchToken& SketchParser::expect(std::string_view text) {
  if (!at(text)) error("expected '" + std::string(text) + "' but found '" + foundText(peek()) + "'");
  return next();
}

void SketchParser::error(const std::string& description) const { errorAt(peek(), description); }

void SketchParser::errorAt(const SketchToken& token, const std::string& description) const {
  throw makeSketchError(token.line, token.col, description);
}

// Expects open to be the index of a "(" token, so the count starts at 1. For "( a ( b ) )" it goes
// 1, 2, 1, 0 and the last index is returned. The cursor does not move.
std::optional<size_t> SketchParser::matchParen(size_t open) const {
  int count = 0;
  for (size_t i = open; i < tokens.size(); ++i) {
    if (isPunct(tokens[i], "(")) ++count;
    if (isPunct(tokens[i], ")") && --count == 0) return i;
  }
  return std::nullopt;
}

// A leaf has height 1 and any other node is one taller than its tallest child. Chains such as a +
// b + c are built by a loop, so NestingGuard does not see them grow: the heights go 1, 2, 3 and
// this check is what stops them. Null children are skipped.
template <class Node>
SketchExprPtr SketchParser::makeExpr(const SketchToken& at, Node node,
                                     std::initializer_list<const SketchExpr*> children) {
  int height = 0;
  for (const SketchExpr* child : children) {
    if (child) height = std::max(height, child->height);
  }
  if (height + 1 > MAX_EXPRESSION_HEIGHT) {
    errorAt(at, "expression too long (more than " + std::to_string(MAX_EXPRESSION_HEIGHT) + " operators deep)");
  }
  auto expr = std::make_unique<SketchExpr>();
  expr->node = std::move(node);
  expr->line = at.line;
  expr->col = at.col;
  expr->height = height + 1;
  return expr;
}

// ---- declarations ----

SketchResult<SketchProgram> SketchParser::parseProgram() noexcept {
  try {
    pos = 0;
    depth_ = 0;
    // Depth, cursor and recorded word are reset together, so a second call starts from the first
    // token with no trace of an earlier run.
    unsupportedWord_.reset();
    SketchProgram program;
    while (peek().type != SketchTokenType::End) {
      Decl decl = parseTopLevelDecl();
      if (decl.fn) {
        program.functions.push_back(std::move(*decl.fn));
      } else {
        program.topLevel.push_back(std::move(decl.stmt));
      }
    }
    program.unsupportedWord = std::move(unsupportedWord_);
    return program;
  } catch (const SketchError& error) {
    return error;
  } catch (const std::exception&) {
    // Any standard exception that is not a SketchError ends up here and is reported at the token
    // the cursor had reached.
    return makeSketchError(peek().line, peek().col, "out of memory while reading the sketch");
  }
}

SketchParser::Decl SketchParser::parseTopLevelDecl() {
  // Nodes get the position of the first token, modifiers included, so "const int x" is placed at
  // "const".
  const SketchToken& start = peek();
  while (peek().type == SketchTokenType::Identifier && isModifierWord(peek().value)) next();
  if (peek().type != SketchTokenType::Identifier) {
    error("expected a type or declaration, found '" + peek().value + "'");
  }
  const std::string type = next().value;
  if (peek().type != SketchTokenType::Identifier) error("expected a name after '" + type + "'");
  const SketchToken& nameToken = next();
  const std::string name = nameToken.value;

  if (at("(")) {
    const size_t open = pos;
    const std::optional<size_t> close = matchParen(open);
    if (!close) errorAt(tokens[open], "unterminated '(' after '" + name + "'");
    // The token after the matching ")" decides: "{" makes a function, anything else must be ";". A
    // prototype and an object with constructor arguments therefore both become an ObjectDeclStmt,
    // and the tokens between the parentheses are dropped. The index is valid because End follows
    // the last ")".
    if (isPunct(tokens[*close + 1], "{")) {
      SketchFunction fn;
      fn.name = name;
      fn.params = parseParamNames(open, *close);
      fn.line = start.line;
      fn.col = start.col;
      // Finding the parenthesis and reading the parameters left the cursor at "(", so it has to be
      // moved to the "{" that parseBlock expects.
      skipTo(*close + 1);
      fn.body = parseBlock();
      return Decl{std::move(fn), nullptr};
    }
    skipTo(*close + 1);
    expect(";");
    return Decl{std::nullopt, makeStmt(start, ObjectDeclStmt{type, name})};
  }
  // Only the known type words allow an initializer. One name is declared per statement, so "int a,
  // b;" fails at the comma.
  if (isKnownTypeWord(type)) {
    SketchExprPtr init;
    if (at("=")) {
      next();
      init = parseAssignment();
    }
    expect(";");
    return Decl{std::nullopt, makeStmt(start, VarDeclStmt{name, std::move(init)})};
  }
  expect(";");
  return Decl{std::nullopt, makeStmt(start, ObjectDeclStmt{type, name})};
}

std::vector<std::string> SketchParser::parseParamNames(size_t open, size_t close) const {
  std::vector<std::string> names;
  if (close == open + 1) return names;
  size_t groupStart = open + 1;
  // The loop runs through close itself, so the ")" ends the last group as a comma ends the others.
  // In each group the last identifier that is neither a type word nor a modifier is the name:
  // "(const int a, Foo b)" gives a and b, with Foo overwritten by b.
  for (size_t i = open + 1; i <= close; ++i) {
    if (i < close && !isPunct(tokens[i], ",")) continue;
    const std::string* name = nullptr;
    for (size_t k = groupStart; k < i; ++k) {
      const SketchToken& token = tokens[k];
      if (token.type == SketchTokenType::Identifier && !isKnownTypeWord(token.value) && !isModifierWord(token.value)) {
        name = &token.value;
      }
    }
    if (!name) errorAt(tokens[open], "expected a parameter name");
    names.push_back(*name);
    groupStart = i + 1;
  }
  return names;
}

// ---- statements ----

SketchStmtPtr SketchParser::parseBlock() {
  // A block inside a block costs two levels, one for parseStatement and one here; a function body
  // costs one.
  NestingGuard nesting(*this);
  const SketchToken& open = expect("{");
  BlockStmt block;
  while (!at("}")) {
    if (peek().type == SketchTokenType::End) error("unterminated block — missing '}'");
    block.body.push_back(parseStatement());
  }
  next();
  return makeStmt(open, std::move(block));
}

SketchStmtPtr SketchParser::parseStatement() {
  NestingGuard nesting(*this);
  const SketchToken& start = peek();
  if (at("{")) return parseBlock();
  if (at("if")) return parseIf(start);
  if (at("while")) return parseWhile(start);
  if (at("for")) return parseFor(start);
  if (at("return")) return parseReturn(start);
  // Must come after the keyword checks: "return x" is also two identifiers in a row and would
  // otherwise be read as a declaration of x with type return.
  if (isDeclarationStart()) return parseLocalDecl();
  SketchExprPtr expr = parseExpression();
  expect(";");
  return makeStmt(start, ExprStmt{std::move(expr)});
}

// Skips modifiers, then looks for two identifiers side by side, a type and a name. "Servo s"
// qualifies; "s.write(1)" and "x = 1" do not. Nothing is consumed.
bool SketchParser::isDeclarationStart() const {
  int k = 0;
  while (peek(k).type == SketchTokenType::Identifier && isModifierWord(peek(k).value)) ++k;
  return peek(k).type == SketchTokenType::Identifier && peek(k + 1).type == SketchTokenType::Identifier;
}

// Shares the top-level grammar, including the closing ";", and turns away a function only after
// its whole body has been parsed.
SketchStmtPtr SketchParser::parseLocalDecl() {
  Decl decl = parseTopLevelDecl();
  if (decl.fn) error("nested function declarations are not supported");
  return std::move(decl.stmt);
}

SketchStmtPtr SketchParser::parseIf(const SketchToken& start) {
  next();
  expect("(");
  IfStmt stmt;
  stmt.test = parseExpression();
  expect(")");
  stmt.consequent = parseStatement();
  // An inner if has already taken its else while the consequent was parsed, so an else belongs to
  // the nearest if before it.
  if (at("else")) {
    next();
    stmt.alternate = parseStatement();
  }
  return makeStmt(start, std::move(stmt));
}

SketchStmtPtr SketchParser::parseWhile(const SketchToken& start) {
  next();
  expect("(");
  WhileStmt stmt;
  stmt.test = parseExpression();
  expect(")");
  stmt.body = parseStatement();
  return makeStmt(start, std::move(stmt));
}

SketchStmtPtr SketchParser::parseFor(const SketchToken& start) {
  next();
  expect("(");
  ForStmt stmt;
  // Each of the three branches consumes the first ";" itself, parseLocalDecl doing so internally.
  // Omitted parts stay null, so "for (;;)" has no init, test or update.
  if (at(";")) {
    next();
  } else if (isDeclarationStart()) {
    stmt.init = parseLocalDecl();
  } else {
    const SketchToken& initStart = peek();
    SketchExprPtr expr = parseExpression();
    expect(";");
    stmt.init = makeStmt(initStart, ExprStmt{std::move(expr)});
  }
  if (!at(";")) stmt.test = parseExpression();
  expect(";");
  if (!at(")")) stmt.update = parseExpression();
  expect(")");
  stmt.body = parseStatement();
  return makeStmt(start, std::move(stmt));
}

SketchStmtPtr SketchParser::parseReturn(const SketchToken& start) {
  next();
  ReturnStmt stmt;
  if (!at(";")) stmt.argument = parseExpression();
  expect(";");
  return makeStmt(start, std::move(stmt));
}

// ---- expressions ----

SketchExprPtr SketchParser::parseExpression() { return parseAssignment(); }

// Recursing for the value makes assignment group to the right: a = b = c becomes a = (b = c), with
// each link using one nesting level.
SketchExprPtr SketchParser::parseAssignment() {
  NestingGuard nesting(*this);
  SketchExprPtr target = parseConditional();
  if (!isAssignmentOperator(peek())) return target;
  const SketchToken& op = next();
  SketchExprPtr value = parseAssignment();
  // The raw pointers are taken before the moves because the order in which arguments are evaluated
  // is not fixed. They stay valid afterwards, as moving a unique_ptr leaves the node where it is.
  const SketchExpr* t = target.get();
  const SketchExpr* v = value.get();
  return makeExpr(op, AssignExpr{*findOperator(ASSIGNMENT_OPERATORS, op), std::move(target), std::move(value)},
                  {t, v});
}

SketchExprPtr SketchParser::parseConditional() {
  SketchExprPtr test = parseLogicalOr();
  if (!isPunct(peek(), "?")) return test;
  const SketchToken& question = next();
  SketchExprPtr consequent = parseAssignment();
  expect(":");
  // Both branches accept a full assignment, so a ? b : c ? d : e groups to the right as a ? b : (c
  // ? d : e).
  SketchExprPtr alternate = parseAssignment();
  const SketchExpr* a = test.get();
  const SketchExpr* b = consequent.get();
  const SketchExpr* c = alternate.get();
  return makeExpr(question, ConditionalExpr{std::move(test), std::move(consequent), std::move(alternate)},
                  {a, b, c});
}

// The operand method handles everything that binds tighter, so the loop joins only operators of
// its own level and leaves looser ones to the caller. In a - b * c - d the operand call returns b
// * c whole, and the result is (a - (b * c)) - d.
SketchExprPtr SketchParser::parseBinary(int level, SketchExprPtr (SketchParser::*operand)()) {
  const bool logical = level <= LOGICAL_AND_LEVEL;
  SketchExprPtr left = (this->*operand)();
  for (;;) {
    const SketchToken& token = peek();
    if (binaryLevel(token) != level) return left;
    const SketchToken& op = next();
    SketchExprPtr right = (this->*operand)();
    const SketchExpr* l = left.get();
    const SketchExpr* r = right.get();
    const SketchOperator binary = *findOperator(BINARY_OPERATORS, op);
    if (logical) {
      left = makeExpr(op, LogicalExpr{binary, std::move(left), std::move(right)}, {l, r});
    } else {
      left = makeExpr(op, BinaryExpr{binary, std::move(left), std::move(right)}, {l, r});
    }
  }
}

// Each method below names the next tighter one as its operand; the level numbers must match those
// in BINARY_OPERATORS, or an operator would be left unconsumed.
SketchExprPtr SketchParser::parseLogicalOr() { return parseBinary(0, &SketchParser::parseLogicalAnd); }
SketchExprPtr SketchParser::parseLogicalAnd() { return parseBinary(1, &SketchParser::parseBitOr); }
SketchExprPtr SketchParser::parseBitOr() { return parseBinary(2, &SketchParser::parseBitXor); }
SketchExprPtr SketchParser::parseBitXor() { return parseBinary(3, &SketchParser::parseBitAnd); }
SketchExprPtr SketchParser::parseBitAnd() { return parseBinary(4, &SketchParser::parseEquality); }
SketchExprPtr SketchParser::parseEquality() { return parseBinary(5, &SketchParser::parseRelational); }
SketchExprPtr SketchParser::parseRelational() { return parseBinary(6, &SketchParser::parseShift); }
SketchExprPtr SketchParser::parseShift() { return parseBinary(7, &SketchParser::parseAdditive); }
SketchExprPtr SketchParser::parseAdditive() { return parseBinary(8, &SketchParser::parseMultiplicative); }
SketchExprPtr SketchParser::parseMultiplicative() { return parseBinary(9, &SketchParser::parseUnary); }

// Prefix operators nest to the right, and postfix forms bind tighter: -a.b negates the member, and
// !-x is Not around Negate. The guard is taken only when an operator is present, so plain operands
// cost no depth.
SketchExprPtr SketchParser::parseUnary() {
  if (!isPrefixOperator(peek())) return parsePostfix();
  NestingGuard nesting(*this);
  const SketchToken& op = next();
  SketchExprPtr argument = parseUnary();
  const SketchExpr* a = argument.get();
  return makeExpr(op, UnaryExpr{*findOperator(PREFIX_OPERATORS, op), true, std::move(argument)}, {a});
}

SketchExprPtr SketchParser::parsePostfix() {
  SketchExprPtr expr = parsePrimary();
  // Each round wraps what has been read so far, so a.b(c)++ becomes the increment of a call on a
  // member.
  for (;;) {
    const SketchToken& token = peek();
    if (isPunct(token, ".")) {
      next();
      const SketchToken& property = next();
      if (property.type != SketchTokenType::Identifier) error("expected a property name after '.'");
      const SketchExpr* object = expr.get();
      expr = makeExpr(token, MemberExpr{std::move(expr), property.value}, {object});
    } else if (isPunct(token, "(")) {
      next();
      CallExpr call;
      int height = expr->height;
      if (!at(")")) {
        for (;;) {
          call.args.push_back(parseAssignment());
          height = std::max(height, call.args.back()->height);
          if (!at(",")) break;
          next();
        }
      }
      expect(")");
      call.callee = std::move(expr);
      // The number of arguments varies, but makeExpr takes a fixed list of children, so one
      // temporary node carries the greatest height among callee and arguments. For f(a, b + c)
      // that is 2, which gives the call height 3.
      SketchExpr tallest;
      tallest.height = height;
      expr = makeExpr(token, std::move(call), {&tallest});
    } else if (isPunct(token, "++") || isPunct(token, "--")) {
      next();
      const SketchExpr* argument = expr.get();
      const SketchOperator op = token.value == "++" ? SketchOperator::Increment : SketchOperator::Decrement;
      expr = makeExpr(token, UnaryExpr{op, false, std::move(expr)}, {argument});
    } else {
      return expr;
    }
  }
}

SketchExprPtr SketchParser::parsePrimary() {
  const SketchToken& token = peek();
  switch (token.type) {
    case SketchTokenType::Number:
      next();
      return makeExpr(token, NumExpr{sketchNumberValue(token.value)}, {});
    case SketchTokenType::Text:
      next();
      return makeExpr(token, StrExpr{token.value}, {});
    case SketchTokenType::Identifier:
      next();
      return makeExpr(token, IdentExpr{token.value}, {});
    default:
      break;
  }
  if (isPunct(token, "(")) {
    next();
    SketchExprPtr inner = parseExpression();
    expect(")");
    // Parentheses add no node and no height; grouping shows only in the shape of the tree.
    return inner;
  }
  error("unexpected token '" + foundText(token) + "'");
}

// Assign is handled first because it is in neither table searched below. A compound assignment
// yields its arithmetic sign, "+" for "+=", since that is the operator stored.
std::string_view sketchOperatorText(SketchOperator op) {
  if (op == SketchOperator::Assign) return "=";
  for (const OperatorSpelling& spelling : BINARY_OPERATORS) {
    if (spelling.op == op) return spelling.text;
  }
  for (const OperatorSpelling& spelling : PREFIX_OPERATORS) {
    if (spelling.op == op) return spelling.text;
  }
  return "?";
}

// Each stage runs only if the one before succeeded, and the first failure is returned as the
// result.
SketchResult<SketchProgram> parseSketch(std::string_view text) {
  SketchResult<std::string> preprocessed = preprocessSketch(text);
  if (!preprocessed) return preprocessed.error();
  SketchResult<std::vector<SketchToken>> tokens = tokenizeSketch(preprocessed.value());
  if (!tokens) return tokens.error();
  SketchParser parser(std::move(tokens.value()));
  return parser.parseProgram();
}

}  // namespace vw
