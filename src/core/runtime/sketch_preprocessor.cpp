// Sketch preprocessing: comments, #define substitution and other directives removed, line numbers kept.
#include "runtime/sketch_preprocessor.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace vw {
namespace {

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Pass 1: comments go, their line breaks stay; literals are copied whole.
std::string removeComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const size_t close = text.find("*/", i + 2);
      const size_t end = close == std::string_view::npos ? n : close + 2;
      for (size_t k = i; k < end; ++k) {
        if (text[k] == '\n') out.push_back('\n');
      }
      i = end;
    } else if (c == '"' || c == '\'') {
      size_t k = i + 1;
      while (k < n && text[k] != c) k += text[k] == '\\' ? 2 : 1;
      const size_t end = k < n ? k + 1 : n;
      out.append(text.substr(i, end - i));
      i = end;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

struct Definition {
  std::string name;
  std::string value;
  int line;
};

// Recognises "  #define NAME VALUE" on one line (without its line break).
bool parseDefinition(std::string_view line, Definition& def) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (line.substr(i, 7) != "#define") return false;
  i += 7;
  const size_t afterKeyword = i;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i == afterKeyword) return false;
  const size_t nameStart = i;
  while (i < line.size() && isWordChar(line[i])) ++i;
  if (i == nameStart) return false;
  const size_t nameEnd = i;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i == nameEnd) return false;
  size_t valueEnd = line.size();
  while (valueEnd > i && isBlank(line[valueEnd - 1])) --valueEnd;
  if (valueEnd == i) return false;
  def.name = std::string(line.substr(nameStart, nameEnd - nameStart));
  def.value = std::string(line.substr(i, valueEnd - i));
  return true;
}

// Pass 3: every line whose first non-blank character is '#' is emptied.
std::string removeDirectives(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    size_t i = start;
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= end || text[i] != '#') out.append(text, start, end - start);
    if (last) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

// Applies the definitions one after another, as if each replaced every whole
// word of its name in the whole text in turn. A word replaced by definition i
// can only be replaced again, inside i's value, by definitions after i; so each
// definition's fully expanded value is built once, from the last to the first,
// and the text is then rewritten in a single pass.
class DefineExpander {
 public:
  DefineExpander(std::vector<Definition> defs, size_t budget) : defs_(std::move(defs)), budget_(budget) {
    for (size_t i = 0; i < defs_.size(); ++i) byName_[defs_[i].name].push_back(static_cast<int>(i));
  }

  // Fills expanded_; false (with failedLine_) when the values grow past the budget.
  bool expandValues() {
    expanded_.assign(defs_.size(), std::string());
    size_t total = 0;
    for (size_t k = defs_.size(); k-- > 0;) {
      std::string& out = expanded_[k];
      if (!rewrite(defs_[k].value, static_cast<int>(k) + 1, out, budget_ - std::min(total, budget_))) {
        failedLine_ = defs_[k].line;
        return false;
      }
      total += out.size();
      if (total > budget_) {
        failedLine_ = defs_[k].line;
        return false;
      }
    }
    return true;
  }

  // Rewrites text, replacing each word by the expansion of the first definition
  // of that name at index >= from. False when out would exceed limit.
  bool rewrite(std::string_view text, int from, std::string& out, size_t limit) const {
    size_t i = 0;
    while (i < text.size()) {
      if (!isWordChar(text[i])) {
        size_t j = i;
        while (j < text.size() && !isWordChar(text[j])) ++j;
        out.append(text.substr(i, j - i));
        i = j;
      } else {
        size_t j = i;
        while (j < text.size() && isWordChar(text[j])) ++j;
        const std::string_view word = text.substr(i, j - i);
        const int def = find(word, from);
        if (def < 0) {
          out.append(word);
        } else {
          out.append(expanded_[static_cast<size_t>(def)]);
        }
        i = j;
      }
      if (out.size() > limit) return false;
    }
    return true;
  }

  int failedLine() const { return failedLine_; }

 private:
  int find(std::string_view word, int from) const {
    const auto it = byName_.find(std::string(word));
    if (it == byName_.end()) return -1;
    // The indexes are in increasing order: a name defined many times is found in log time.
    const auto at = std::lower_bound(it->second.begin(), it->second.end(), from);
    return at == it->second.end() ? -1 : *at;
  }

  std::vector<Definition> defs_;
  std::unordered_map<std::string, std::vector<int>> byName_;
  std::vector<std::string> expanded_;
  size_t budget_;
  int failedLine_ = 1;
};

}  // namespace

SketchResult<std::string> preprocessSketch(std::string_view text) {
  // Editors may begin a UTF-8 file with a byte-order mark; it is not part of the sketch.
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  const std::string uncommented = removeComments(text);

  // Pass 2: collect and empty the definition lines.
  std::vector<Definition> defs;
  std::string body;
  body.reserve(uncommented.size());
  size_t start = 0;
  int line = 1;
  while (start <= uncommented.size()) {
    size_t end = uncommented.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = uncommented.size();
    const std::string_view lineText(uncommented.data() + start, end - start);
    Definition def;
    if (parseDefinition(lineText, def)) {
      def.line = line;
      defs.push_back(std::move(def));
    } else {
      body.append(lineText);
    }
    if (last) break;
    body.push_back('\n');
    start = end + 1;
    ++line;
  }

  if (!defs.empty()) {
    DefineExpander expander(std::move(defs), MAX_DEFINE_GROWTH);
    std::string expanded;
    if (!expander.expandValues() ||
        !expander.rewrite(body, 0, expanded, body.size() + MAX_DEFINE_GROWTH)) {
      return makeSketchError(expander.failedLine(), 1, "the #define substitutions make the sketch too long");
    }
    body = std::move(expanded);
  }
  return removeDirectives(body);
}

}  // namespace vw
