// MediaAsset: a plain record of one media item, its file size and its path,
// both as text. Nothing in the system makes or reads one.
//
// The texts are shared handles (null = absent): a setter keeps the very
// object it is given and lets go of the one held before; a getter returns the
// object held. Not synchronised: one thread at a time.
#pragma once

#include <memory>
#include <string>

class MediaAsset {
 public:
  using Text = std::shared_ptr<const std::string>;

  const Text& fileSize() const { return fileSize_; }
  void setFileSize(Text fileSize) { fileSize_ = std::move(fileSize); }
  const Text& path() const { return path_; }
  void setPath(Text path) { path_ = std::move(path); }

 private:
  Text fileSize_;
  Text path_;
};
