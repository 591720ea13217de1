/*
 * Parses an exported method's declaration text into its method name, first keyword and typed
 * arguments, and turns argument kinds into phrases for messages. Text without a colon must be one
 * identifier, which is then the whole method name. Otherwise a left-to-right scan repeatedly reads
 * a keyword, a colon, a parenthesised type and a parameter name, and appends "keyword:" to the
 * method name. Types are normalised before lookup, so spacing around "*" does not matter. Any
 * failure returns no declaration and a message naming the offending part.
 */
#include "platform/host/RCTMethodDeclaration.h"

#include <cctype>

namespace {

// Both helpers cast to unsigned char because passing a negative char to std::isspace or
// std::isalnum is undefined.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "NSString*", " NSString  * " -> "NSString *"
std::string normaliseType(std::string_view type) {
  // Each run of blanks becomes one space, and a '*' gets a space before it unless one is there
  // already. Trimming first means no leading space can appear.
  std::string out;
  for (char c : trim(type)) {
    if (isBlank(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (c == '*') {
      // A leading '*' gets no space, because out is still empty: "(*)" gives "*".
      if (!out.empty() && out.back() != ' ') out += ' ';
      out += '*';
    } else {
      out += c;
    }
  }
  return out;
}

// Only exact matches on the normalised text count. "NSString" without the star, or any other type,
// gives nullopt, which the parser reports as an unknown type.
std::optional<RCTArgumentKind> kindOfType(const std::string& type) {
  if (type == "NSUInteger") return RCTArgumentKind::UnsignedInteger;
  if (type == "NSString *") return RCTArgumentKind::Text;
  if (type == "NSDictionary *") return RCTArgumentKind::Dictionary;
  if (type == "RCTResponseSenderBlock") return RCTArgumentKind::ResultCallback;
  if (type == "RCTPromiseResolveBlock") return RCTArgumentKind::PromiseResolve;
  if (type == "RCTPromiseRejectBlock") return RCTArgumentKind::PromiseReject;
  return std::nullopt;
}

RCTMethodDeclarationResult failure(std::string why) { return {std::nullopt, std::move(why)}; }

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

}  // namespace

std::string_view RCTArgumentKindName(RCTArgumentKind kind) {
  switch (kind) {
    case RCTArgumentKind::UnsignedInteger: return "an unsigned integer";
    case RCTArgumentKind::Text: return "a string";
    case RCTArgumentKind::Dictionary: return "an object";
    case RCTArgumentKind::ResultCallback: return "a function";
    case RCTArgumentKind::PromiseResolve: return "a resolve completion";
    case RCTArgumentKind::PromiseReject: return "a reject completion";
  }
  // Reached only for a value outside the named enumerators, for example one made by a cast, since
  // the switch covers each named kind.
  return "?";
}

bool RCTMethodDeclaration::isPromiseMethod() const {
  size_t n = arguments.size();
  // Needs at least two arguments whose last two are resolve then reject. (Text, PromiseResolve,
  // PromiseReject) is a promise method; (PromiseReject, PromiseResolve) is not.
  return n >= 2 && arguments[n - 2].kind == RCTArgumentKind::PromiseResolve &&
         arguments[n - 1].kind == RCTArgumentKind::PromiseReject;
}

size_t RCTMethodDeclaration::scriptArgumentCount() const {
  // For (NSUInteger, PromiseResolve, PromiseReject) this gives 3 - 2 = 1.
  return isPromiseMethod() ? arguments.size() - 2 : arguments.size();
}

std::string RCTFirstKeyword(std::string_view declaration) {
  // When there is no colon, find gives npos and substr(0, npos) keeps the whole text; " foo : bar"
  // gives "foo".
  return std::string(trim(declaration.substr(0, declaration.find(':'))));
}

RCTMethodDeclarationResult RCTParseMethodDeclaration(std::string_view text) {
  const std::string_view whole = trim(text);
  if (whole.empty()) return failure("the declaration is empty");

  RCTMethodDeclaration declaration;
  // Set before branching, so a declaration from either path carries it.
  declaration.firstKeyword = RCTFirstKeyword(whole);
  if (whole.find(':') == std::string_view::npos) {
    // A method without arguments is its single keyword.
    for (char c : whole) {
      // "do thing" fails here because of the space; empty text was rejected above.
      if (!isIdentifierChar(c)) return failure(quoted(whole) + " is not a method name");
    }
    declaration.methodName = std::string(whole);
    return {std::move(declaration), {}};
  }

  size_t at = 0;
  // Both lambdas advance the shared cursor `at` through `whole`.
  auto skipBlanks = [&] { while (at < whole.size() && isBlank(whole[at])) ++at; };
  auto readIdentifier = [&] {
    size_t start = at;
    while (at < whole.size() && isIdentifierChar(whole[at])) ++at;
    return std::string(whole.substr(start, at - start));
  };
  while (true) {
    skipBlanks();
    // The loop ends only at the end of the text after a complete argument, so trailing blanks are
    // accepted.
    if (at == whole.size()) break;
    RCTDeclaredArgument argument;
    argument.keyword = readIdentifier();
    skipBlanks();
    // In "a:(NSString *)x b" the keyword "b" reaches the end of the text without a colon and fails
    // here.
    if (at == whole.size() || whole[at] != ':') {
      return failure("expected \":\" after the keyword \"" + argument.keyword + "\"");
    }
    ++at;
    skipBlanks();
    if (at == whole.size() || whole[at] != '(') {
      return failure("expected \"(type)\" after \"" + argument.keyword + ":\"");
    }
    // The type ends at the first ')' after the '(', so a type cannot itself contain parentheses.
    size_t close = whole.find(')', at);
    if (close == std::string_view::npos) return failure("unclosed \"(\" after \"" + argument.keyword + ":\"");
    argument.type = normaliseType(whole.substr(at + 1, close - at - 1));
    at = close + 1;
    auto kind = kindOfType(argument.type);
    if (!kind) return failure("unknown argument type \"" + argument.type + "\" after \"" + argument.keyword + ":\"");
    argument.kind = *kind;
    skipBlanks();
    argument.name = readIdentifier();
    if (argument.name.empty()) return failure("missing parameter name after \"" + argument.keyword + ":(" + argument.type + ")\"");
    // "compareImages:(NSString *)a imagePath2:(NSString *)b" builds "compareImages:imagePath2:".
    declaration.methodName += argument.keyword + ":";
    declaration.arguments.push_back(std::move(argument));
  }

  // Completions may only close a promise method, as its last two arguments.
  const size_t plain = declaration.scriptArgumentCount();
  // Only non-completion positions are scanned: for a promise method the final pair is excluded.
  // (PromiseResolve, Text) is not a promise method, so index 0 fails. (PromiseReject,
  // PromiseResolve, PromiseReject) is one, so its index 0 fails.
  for (size_t i = 0; i < plain; ++i) {
    RCTArgumentKind kind = declaration.arguments[i].kind;
    if (kind == RCTArgumentKind::PromiseResolve || kind == RCTArgumentKind::PromiseReject) {
      return failure("\"" + declaration.arguments[i].name +
                     "\": a promise method ends with a resolve and then a reject completion");
    }
  }
  return {std::move(declaration), {}};
}
