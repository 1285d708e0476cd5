// Command names and route-type names the skin writes in GBK (the map code
// page of the Chinese skins), as the byte strings the page files hold.
//
// Threads: any; constant tables.
#pragma once

namespace gbk {

inline constexpr char kZoomIn[] = "\xB7\xC5\xB4\xF3";                    // 放大
inline constexpr char kZoomOut[] = "\xCB\xF5\xD0\xA1";                   // 缩小
inline constexpr char kKeyMoveMap[] = "\xD2\xC6\xB6\xAF\xB5\xD8\xCD\xBC";  // 移动地图
inline constexpr char kKeyMoveMouse[] = "\xD2\xC6\xB6\xAF\xCA\xF3\xB1\xEA";  // 移动鼠标
inline constexpr char kZoomInArea[] = "\xB4\xB0\xD1\xA1";                // 窗选
inline constexpr char kKeepNorth[] = "\xD5\xFD\xB1\xB1\xB3\xAF\xC9\xCF";  // 正北朝上
inline constexpr char kShortDistance[] = "\xBE\xE0\xC0\xEB\xD7\xEE\xB6\xCC";  // 距离最短
inline constexpr char kShortTime[] = "\xCA\xB1\xBC\xE4\xD7\xEE\xB6\xCC";      // 时间最短
inline constexpr char kCommonRoad[] = "\xD2\xBB\xB0\xE3\xB5\xC0\xC2\xB7";     // 一般道路
inline constexpr char kExpressWay[] = "\xCA\xD0\xC4\xDA\xBF\xEC\xCB\xD9";     // 市内快速
inline constexpr char kNoExpressWay[] = "\xB2\xBB\xD7\xDF\xB8\xDF\xCB\xD9";   // 不走高速
inline constexpr char kSimulation[] = "\xD0\xD0\xB3\xB5\xC4\xA3\xC4\xE2";      // 行车模拟
inline constexpr char kStopSimulation[] = "\xCD\xA3\xD6\xB9\xC4\xA3\xC4\xE2";  // 停止模拟
inline constexpr char kSuggestRoute[] = "\xCD\xC6\xBC\xF6\xC2\xB7\xCF\xDF";   // 推荐路线

}  // namespace gbk
