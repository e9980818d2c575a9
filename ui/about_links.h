#pragma once
// The addresses the About tab links to.

namespace kestrel {

// Written without a trailing slash: the link markup quotes the web addresses with no
// quotes, where "/>" would end the anchor tag.
constexpr char kWebSiteAddress[] = "https://kestrel.example.org";
constexpr char kForumAddress[] = "https://forum.kestrel.example.org";
constexpr char kSupportEmail[] = "support@kestrel.example.org";

}  // namespace kestrel
