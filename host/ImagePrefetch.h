// Reading the next image of a build while the plug-in works on the current
// one: the host's file work overlaps the plug-in's, as an editor loading the
// next document in the background would. The plug-ins still run on the one
// thread that calls them.
#pragma once

#include <future>
#include <string>

#include "host/ImageFile.h"

struct ImageRead {
  bool ok = false;
  HostPicture picture;
  std::string error;
};

struct ImagePrefetch {
  std::future<ImageRead> pending;
  ImageRead ready;  // used when no thread could be started
};

void StartImageRead(ImagePrefetch& prefetch, const std::string& path, const ImageReadOptions& options);
// Waits for the read started last and hands over its result.
ImageRead FinishImageRead(ImagePrefetch& prefetch);
