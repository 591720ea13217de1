// NSSortDescriptor: names the key to sort on and the direction.
//
// A plain value type. The photo library sorts on the key "creationDate" only
// (the one key its fetches know); see PHFetchOptions.
#pragma once

#include <string>
#include <utility>

class NSSortDescriptor {
 public:
  static NSSortDescriptor sortDescriptorWithKey(std::string key, bool ascending) {
    return NSSortDescriptor(std::move(key), ascending);
  }
  const std::string& key() const { return key_; }
  bool ascending() const { return ascending_; }

 private:
  NSSortDescriptor(std::string key, bool ascending) : key_(std::move(key)), ascending_(ascending) {}
  std::string key_;
  bool ascending_;
};
