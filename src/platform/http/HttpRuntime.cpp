/*
 * Stores the base address without trailing slashes, so the appended path never doubles one; an
 * empty base stays empty.
 */
#include "platform/http/HttpRuntime.h"

namespace kelvane {

void HttpRuntime::SetRankingBaseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    rankingBaseUrl_ = std::move(url);
}

std::string HttpRuntime::RankingUrl() const {
    return rankingBaseUrl_.empty() ? std::string() : rankingBaseUrl_ + "/.json";
}

}  // namespace kelvane
