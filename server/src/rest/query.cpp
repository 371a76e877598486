/*
 * Turns the decoded name and value pairs of a request into a Query, touching neither the database
 * nor the table rules. parse_query picks a parser by parameter name, and a name it does not
 * reserve becomes a filter on the column so called. Select lists are recursive: parse_select
 * splits at top-level commas, parse_item reads one entry, and an embedded table sends its inner
 * list back to parse_select. Malformed input leaves through an ApiError, so no half-filled Query
 * is returned.
 */
#include "rest/query.hpp"

#include <algorithm>
#include <cctype>

#include "util/api_error.hpp"
#include "util/text.hpp"

namespace tb {

namespace {

[[noreturn]] void bad(const std::string& message, const std::string& details = {}) {
  throw ApiError(400, "PGRST100", message, details);
}

bool is_name_char(char c) {
  // The cast matters: isalnum is undefined for negative values, which bytes above 127 become where
  // char is signed.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

void check_name(const std::string& name, const std::string& whole) {
  if (name.empty()) bad("failed to parse select parameter (" + whole + ")");
  for (char c : name)
    if (!is_name_char(c)) bad("failed to parse select parameter (" + whole + ")");
}

// Splits at commas that are not inside parentheses or double quotes.
std::vector<std::string> split_top(const std::string& text) {
  // `a,b(c,d)` gives `a` and `b(c,d)`. Quotes stay in the parts, and empty text still gives one
  // empty part, so callers handle an empty list before coming here.
  std::vector<std::string> out;
  int depth = 0;
  bool quoted = false;
  std::string cur;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')') --depth;
    // Checked at each character, so `a)(b` is refused even though its counts balance at the end.
    if (depth < 0) bad("unbalanced parentheses", text);
    if (c == ',' && depth == 0 && !quoted) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (depth != 0 || quoted) bad("unbalanced parentheses", text);
  out.push_back(cur);
  return out;
}

SelectItem parse_item(const std::string& raw, const std::string& whole) {
  std::string text = trim(raw);
  SelectItem item;
  if (text == "*") {
    item.kind = SelectItem::Kind::Star;
    return item;
  }
  auto paren = text.find('(');
  // An alias is written `alias:rest`; `::` casts are not supported.
  auto colon = text.find(':');
  // Only a colon ahead of the first parenthesis is this entry's alias; in `t(a:b)` it belongs to
  // the inner entry and is read by the recursive call.
  if (colon != std::string::npos && (paren == std::string::npos || colon < paren)) {
    if (colon + 1 < text.size() && text[colon + 1] == ':') bad("casts are not supported", whole);
    item.alias = trim(text.substr(0, colon));
    check_name(item.alias, whole);
    text = trim(text.substr(colon + 1));
    // The text has just lost its alias, so the earlier position no longer fits.
    paren = text.find('(');
  }
  if (paren != std::string::npos) {
    if (text.back() != ')') bad("failed to parse select parameter (" + whole + ")");
    item.kind = SelectItem::Kind::Embed;
    std::string name = text.substr(0, paren);
    // `table!hint` picks a relation; one relation links any two tables here, so the hint is moot.
    auto bang = name.find('!');
    if (bang != std::string::npos) name = name.substr(0, bang);
    item.column = trim(name);
    check_name(item.column, whole);
    // Drops the name and both parentheses: in `t(a,b)` the parenthesis is at 1 and the size is 6,
    // so three characters from 2 remain, `a,b`.
    item.children = parse_select(text.substr(paren + 1, text.size() - paren - 2));
    return item;
  }
  // column, then ->key / ->>key steps
  size_t pos = text.find("->");
  item.column = trim(text.substr(0, pos));
  check_name(item.column, whole);
  // Each turn reads one key and moves to the next arrow. `data->a->>b` gives column `data`, path
  // `a`, `b`, and path_as_text true.
  while (pos != std::string::npos) {
    bool as_text = text.compare(pos, 3, "->>") == 0;
    size_t start = pos + (as_text ? 3 : 2);
    size_t next = text.find("->", start);
    std::string key = trim(text.substr(start, next == std::string::npos ? std::string::npos : next - start));
    if (key.empty()) bad("failed to parse select parameter (" + whole + ")");
    for (char c : key)
      if (!is_name_char(c) && c != '-') bad("failed to parse select parameter (" + whole + ")");
    // The flag still describes the previous step here, so a step after `->>` fails while a final
    // `->>` passes. Setting it before this test would refuse every `->>`.
    if (item.path_as_text) bad("->> must be the last step", whole);
    item.path.push_back(key);
    item.path_as_text = as_text;
    pos = next;
  }
  return item;
}

std::vector<std::string> parse_list(const std::string& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') bad("in filter needs a list in parentheses", text);
  std::vector<std::string> out;
  // `in.()` is the empty list, which matches nothing.
  if (text.size() == 2) return out;
  for (auto part : split_top(text.substr(1, text.size() - 2))) {
    // Quotes come off only after the split, since they protect commas: `("a,b",c)` gives `a,b` and
    // `c`. Unlike select entries, list values are not trimmed, so spaces count.
    if (part.size() >= 2 && part.front() == '"' && part.back() == '"') part = part.substr(1, part.size() - 2);
    out.push_back(part);
  }
  return out;
}

}  // namespace

// The name falls back from alias to last path key to column: `data->a->>b` comes out as `b`,
// `x:data->a` as `x`.
std::string SelectItem::output_name() const {
  if (!alias.empty()) return alias;
  if (!path.empty()) return path.back();
  return column;
}

std::vector<SelectItem> parse_select(const std::string& text) {
  // Every level of embedding is one more subquery per row: a bounded list keeps a request cheap.
  if (text.size() > SELECT_LENGTH_MAX)
    bad("select list too long", "at most " + std::to_string(SELECT_LENGTH_MAX) + " characters");
  // Measures the nesting before any recursion, so the outermost call already refuses a list that
  // is too deep; `a(b(c))` measures 2.
  size_t depth = 0, deepest = 0;
  for (char c : text) {
    if (c == '(') deepest = std::max(deepest, ++depth);
    if (c == ')' && depth > 0) --depth;
  }
  if (deepest > EMBED_DEPTH_MAX)
    bad("embedding nested too deep", "at most " + std::to_string(EMBED_DEPTH_MAX) + " levels of embedded tables");
  std::vector<SelectItem> out;
  if (trim(text).empty()) return out;
  for (const auto& part : split_top(text)) out.push_back(parse_item(part, text));
  return out;
}

Filter parse_filter(const std::string& column, const std::string& text) {
  Filter f;
  f.column = column;
  std::string rest = text;
  if (starts_with(rest, "not.")) {
    f.negated = true;
    rest = rest.substr(4);
  }
  // Only the first dot after an optional `not.` separates operator from operand, so `eq.1.5` keeps
  // `1.5` whole and `not.in.(1,2)` becomes a negated `in` with two values.
  auto dot = rest.find('.');
  if (dot == std::string::npos) bad("failed to parse filter (" + text + ")");
  std::string name = rest.substr(0, dot);
  std::string value = rest.substr(dot + 1);
  f.op = find_operator(name);
  if (!f.op) throw ApiError(400, "PGRST100", "unsupported operator: " + name, "failed to parse filter (" + text + ")");
  switch (f.op->arity) {
    case Arity::One:
      f.values = {value};
      break;
    case Arity::List:
      f.values = parse_list(value);
      break;
    case Arity::Keyword:
      // Lowered first because keyword_sql matches exactly; `is.NULL` is thus accepted and stored
      // as `null`.
      f.values = {to_lower(value)};
      if (!keyword_sql(f.values[0])) bad("failed to parse filter (" + text + ")");
      break;
  }
  return f;
}

std::vector<Order> parse_order(const std::string& text) {
  std::vector<Order> out;
  for (const auto& part : split(text, ',')) {
    auto bits = split(trim(part), '.');
    Order o;
    o.column = bits[0];
    if (o.column.empty()) bad("failed to parse order (" + text + ")");
    // Modifiers may come in any order, and a later one overrides an earlier one of its kind.
    // Without a nulls modifier, nulls_first stays unset, which differs from false.
    for (size_t i = 1; i < bits.size(); ++i) {
      if (bits[i] == "asc") o.descending = false;
      else if (bits[i] == "desc") o.descending = true;
      else if (bits[i] == "nullsfirst") o.nulls_first = true;
      else if (bits[i] == "nullslast") o.nulls_first = false;
      else bad("failed to parse order (" + text + ")");
    }
    out.push_back(o);
  }
  return out;
}

namespace {
long long parse_count(const std::string& name, const std::string& value) {
  // Twelve digits always fit a long long, so stoll cannot overflow, and the digit check below also
  // refuses signs, spaces and fractions.
  if (value.empty() || value.size() > 12) bad("invalid " + name, value);
  for (char c : value)
    if (!std::isdigit(static_cast<unsigned char>(c))) bad("invalid " + name, value);
  return std::stoll(value);
}
}  // namespace

Query parse_query(const std::vector<std::pair<std::string, std::string>>& params) {
  Query q;
  for (const auto& [name, value] : params) {
    if (name == "select") {
      q.select = parse_select(value);
      // A blank select and a missing one both leave the list empty; this flag tells them apart.
      q.has_select = true;
    } else if (name == "order") {
      auto more = parse_order(value);
      // A repeated order adds further sort keys after the earlier ones, whereas a repeated select,
      // limit or offset replaces the previous value.
      q.order.insert(q.order.end(), more.begin(), more.end());
    } else if (name == "limit") {
      q.limit = parse_count(name, value);
    } else if (name == "offset") {
      q.offset = parse_count(name, value);
    } else if (name == "on_conflict") {
      for (auto& c : split(value, ',')) q.on_conflict.push_back(trim(c));
    } else if (name == "columns") {
      // The client lists the union of the rows' keys; the rows themselves say the same.
    } else if (name == "or" || name == "and" || name == "not.or" || name == "not.and") {
      throw ApiError(400, "PGRST100", "unsupported operator: " + name);
    } else {
      q.filters.push_back(parse_filter(name, value));
    }
  }
  return q;
}

}  // namespace tb
