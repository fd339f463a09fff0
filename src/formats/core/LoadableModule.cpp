#include "formats/core/LoadableModule.h"

#include <dlfcn.h>

#include <utility>

#include "formats/core/Exceptions.h"

namespace kolbrix::formats {

namespace {

std::string LoaderError() {
  const char* error = dlerror();
  return error ? error : "unknown error";
}

}  // namespace

TLoadableModule::TLoadableModule(std::string_view user, std::string fileName)
    : user_(user), fileName_(std::move(fileName)) {
  // Every function is resolved now, so that a library missing one fails here rather than in a
  // call. The library is never closed: the functions bound from it outlive this object.
  handle_ = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) Refuse(LoaderError());
}

void* TLoadableModule::Symbol(const char* name) const {
  dlerror();
  void* symbol = dlsym(handle_, name);
  if (!symbol) Refuse(LoaderError());
  return symbol;
}

void TLoadableModule::Refuse(const std::string& why) const {
  throw Exception(user_ + ": " + fileName_ + " could not be loaded: " + why);
}

}  // namespace kolbrix::formats
