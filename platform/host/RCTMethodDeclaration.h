// Reading an exported method's declaration text: its method name (the
// keywords with their colons, "compareImages:imagePath2:"), its first keyword,
// and each argument's keyword, declared type, kind and parameter name.
//
// Declared types the host knows: "NSUInteger", "NSString *", "NSDictionary *"
// (the "*" may touch the name), "RCTResponseSenderBlock",
// "RCTPromiseResolveBlock" and "RCTPromiseRejectBlock". A method whose last two
// arguments are a resolve and a reject completion, in that order, is a promise
// method; completions anywhere else make the declaration invalid.
//
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class RCTArgumentKind {
  UnsignedInteger,  // NSUInteger
  Text,             // NSString *
  Dictionary,       // NSDictionary *
  ResultCallback,   // RCTResponseSenderBlock
  PromiseResolve,   // RCTPromiseResolveBlock
  PromiseReject,    // RCTPromiseRejectBlock
};

std::string_view RCTArgumentKindName(RCTArgumentKind kind);

struct RCTDeclaredArgument {
  std::string keyword;
  std::string type;  // as written, blanks normalised: "NSString *"
  RCTArgumentKind kind;
  std::string name;
};

struct RCTMethodDeclaration {
  std::string methodName;    // "compareImages:imagePath2:"
  std::string firstKeyword;  // "compareImages"
  std::vector<RCTDeclaredArgument> arguments;

  bool isPromiseMethod() const;
  // The arguments the script passes: all but a promise method's two completions.
  size_t scriptArgumentCount() const;
};

struct RCTMethodDeclarationResult {
  std::optional<RCTMethodDeclaration> declaration;  // absent on error
  std::string error;                                // why, when absent
};

RCTMethodDeclarationResult RCTParseMethodDeclaration(std::string_view text);

// The first keyword of a declaration text: the text before its first colon
// (the whole text when it has none), without surrounding blanks.
std::string RCTFirstKeyword(std::string_view declaration);
