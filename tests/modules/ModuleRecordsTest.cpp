// The exported-method records of the two modules, as the host reads them.
// The C++ members bear the script names while the declaration texts keep
// their own first keywords, so nothing but this table ties the two: a record
// "tidied" to match its member would rename the method the host builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/host/RCTBridgeModule.h"

namespace {

struct Record {
  std::string jsName;
  std::string declaration;
  friend bool operator==(const Record&, const Record&) = default;
  friend bool operator<(const Record& a, const Record& b) {
    return std::tie(a.jsName, a.declaration) < std::tie(b.jsName, b.declaration);
  }
};

void PrintTo(const Record& record, std::ostream* out) {
  *out << "{\"" << record.jsName << "\", \"" << record.declaration << "\"}";
}

// The records of one registered class, sorted: they come from several
// source files, whose static initialisers run in no specified order.
std::vector<Record> recordsOf(const std::string& className) {
  std::vector<Record> records;
  for (const RCTModuleClass& moduleClass : RCTGetModuleClasses()) {
    if (moduleClass.className != className) continue;
    for (const RCTExportedMethod& method : moduleClass.exportedMethods()) {
      const RCTMethodInfo* info = method.record();
      EXPECT_FALSE(info->isSync) << info->objcName;
      records.push_back({info->jsName, info->objcName});
    }
  }
  std::sort(records.begin(), records.end());
  return records;
}

TEST(ModuleRecordsTest, RecordsKeepTheirScriptNamesAndDeclarationTexts) {
  std::vector<Record> openCv = {
      {"", "calculateSimilarity3:(NSUInteger)count nextIndex:(NSUInteger)nextIndex "
           "resultCallback:(RCTResponseSenderBlock)resultCallback"},
      {"", "compareImages:(NSString *)imagePath1 imagePath2:(NSString *)imagePath2"},
      {"calculateSimilarity2",
       "imagePath1:(NSString *)imagePath1 imagePath2:(NSString *)imagePath2 "
       "resolver:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject"},
      {"fetchAllImages", "resolver:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject"},
      {"fetchAllImagesWithSize",
       "resolverfetchAllImagesWithSize:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject"},
      {"fetchAllVideos", "resolverfetchAllVideos:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject"},
      {"fetchAllVideosWithSize",
       "resolverfetchAllVideosWithSize:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject"},
      {"fetchLatestImagesByCount",
       "count:(NSUInteger)count resolverfetchLatestImagesByCount:(RCTPromiseResolveBlock)resolve "
       "rejecter:(RCTPromiseRejectBlock)reject"},
  };
  std::sort(openCv.begin(), openCv.end());
  EXPECT_EQ(recordsOf("RCTOpenCvModule"), openCv);

  EXPECT_EQ(recordsOf("ImageToBase64"),
            (std::vector<Record>{{"", "convertToBase64:(NSDictionary *)options resolve:(RCTPromiseResolveBlock)resolve "
                                      "reject:(RCTPromiseRejectBlock)reject"}}));
}

}  // namespace
