#pragma once
// The pages, styles and scripts of the dashboard, and uPlot beside them: only plain names in
// their own directory, only the kinds a page links.

#include <optional>
#include <string>

#include "dashboard/http_exchange.h"

namespace vez::dashboard {

// The pages installed with the program: beside it (../share/vez/web) or, in a build tree, the
// source's (`sourceDir`). Throws std::invalid_argument when there are none, or uPlot is missing.
std::string findWebDir(const std::string& given, const std::string& sourceDir,
                       const std::string& program);

class WebFiles {
public:
    explicit WebFiles(std::string dir);
    // "index.html" and the like.
    HttpResponse page(const char* name) const;
    // What follows /static/ in a decoded path; nullopt for what is not served.
    std::optional<HttpResponse> asset(const std::string& name) const;

private:
    std::string dir_, uplot_;
};

}  // namespace vez::dashboard
