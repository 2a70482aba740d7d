/*
 * Translates interface text using the Chinese source string itself as the key, so a text without
 * an entry still shows, in Chinese. A caller registers a language list, which makes its first
 * language current, and may then select another by name; before that, lookups hand the source
 * back. Two shared pointers hold this state: the registered list and the record in use within it.
 * Lists and tables are pointed to, not copied, and are scanned up to their null terminator.
 * Placeholders such as %d, %s or %1 come back unfilled, so a translation must keep the ones its
 * callers fill in.
 */
#include "core/lang.h"

#include <cstring>

namespace {

// English texts, keyed by the Chinese source text. Duplicate keys are harmless: the first wins.
const lang_entry en_entries[] = {
    {"主页", "HOME"},
    {"分层%d", "LAYER%d"},
    {"分层1", "LAYER1"},
    {"分层2", "LAYER2"},
    {"分层3", "LAYER3"},
    {"推子层", "LAYER"},
    {"辅助输出", "AUX"},
    {"多媒体", "MEDIA"},
    {"系统设置", "SYSTEM"},
    {"进入", "ENTER"},
    {"静音", "MUTE"},
    {"监听", "SOLO"},
    {"开", "ON"},
    {"关", "OFF"},
    {"噪声门", "GATE"},
    {"阈值", "THRESHOLD"},
    {"限幅", "COMPRESSOR"},
    {"比例", "RATIO"},
    {"启动时间", "ATTACK"},
    {"释放时间", "RELEASE"},
    {"高通", "HP"},
    {"低通", "LP"},
    {"效果", "EFFECT"},
    {"参数1", "PARAM1"},
    {"参数2", "PARAM2"},
    {"选择效果", "SELECT"},
    {"主输出(左)", "MAIN(L)"},
    {"主输出(右)", "MAIN(R)"},
    {"辅助输出5", "AUX5"},
    {"取消", "CANCEL"},
    {"确认", "OK"},
    {"复位", "RESET"},
    {"直通", "BYPASS"},
    {"效果(用户%d)", "EFF(USER%d)"},
    {"效果%d", "EFF%d"},
    {"链接%d&%d", "LINK%d&%d"},
    {"噪声门／限幅", "GATE/COMP"},
    {"前置增益", "GAIN"},
    {"平衡", "PAN"},
    {"相位", "PHASE"},
    {"辅助输出%d", "AUX%d"},
    {"加载失败！", "Load fail!"},
    {"加载中...", "Loading..."},
    {"密码至少要8个字符!", "Password must be at least 8 characters!"},
    {"保存成功!\n重启设备后生效!", "Configuration saved!\nTake effect after reboot!"},
    {"有线网线", "LAN"},
    {"自动获得IP地址", "Obtain an IP address automatically"},
    {"IP地址:", "IP address:"},
    {"子网掩码:", "Subnet mask:"},
    {"默认网关:", "Gateway:"},
    {"DNS服务器:", "DNS:"},
    {"无线网络", "Wireless LAN"},
    {"WIFI名称:", "SSID:"},
    {"WIFI密码:", "Password:"},
    {"刷新", "Refresh"},
    {"密码:", "Password:"},
    {"警告:\n    如果你设置了错误的网络参数, 你将无法连接此设备.\n    "
     "但是你可以长按设备的复位键直至LED快速闪烁来重置网络配置.",
     "Warning:\n    If you set incorrect network parameters, you will not be able to connect to "
     "this device.\n    However, you can reset the network parameters to default by holding down "
     "the reset button on the device until the LED flashes rapidly."},
    {"我知道了!", "I got it!"},
    {"延时", "DELAY"},
    {"移频", "FBC"},
    {"关", "OFF"},
    {"输入", "INPUT"},
    {"辅助输出群组", "AUX VOL LINK"},
    {"耳机音量: %s", "Phone: %s"},
    {"后退", "BACK"},
    {"上一页", "Pg Up"},
    {"下一页", "Pg Dn"},
    {"U盘播放", "PLAYER"},
    {"录音", "RECORDER"},
    {"蓝牙", "BLUETOOTH"},
    {"USB声卡", "USB AUDIO"},
    {"光纤", "OPTICAL"},
    {"同轴", "COAX"},
    {"就绪", "READY"},
    {"开始录音", "START"},
    {"保存", "SAVE"},
    {"未连接", "DISCONNECTED"},
    {"多媒体播放器正在被其他客户端使用中.",
     "The multimedia player is currently being used by another client."},
    {"已连接", "CONNECTED"},
    {"密码不能大于8个字符.", "Password length must not exceed 8 characters."},
    {"密码不能包含空格.", "Password cannot contain spaces."},
    {"两次输入的密码不一致. 请重试.", "Passwords do not match. Please try again."},
    {"修改密码", "Change Password"},
    {"当前密码:", "Current Password:"},
    {"新密码:", "New Password:"},
    {"确认密码:", "Confirm Password:"},
    {"锁定", "Lock"},
    {"解锁", "Unlock"},
    {"正在恢复出厂设置.\n请稍候...(%u)",
     "Factory reset in progress...\nPlease wait for a few seconds.(%u)"},
    {"确认要恢复出厂设置?", "Restore Factory Settings?"},
    {"正在恢复出厂设置.\n请稍候.", "Factory reset in progress...\nPlease wait a moment."},
    {"复制完成！", "Copy finished!"},
    {"正在复制...", "Copying..."},
    {"输入通道", "Input"},
    {"源通道", "Source"},
    {"目标通道", "Target"},
    {"复制", "Copy"},
    {"输出通道", "Output"},
    {"编组%d", "Group%d"},
    {"效果通道", "Effect"},
    {"调用成功!", "Call success!"},
    {"调用失败!", "Call fail!"},
    {"保存成功!", "Save success!"},
    {"保存失败!", "Save fail!"},
    {"调用模式%d...", "Calling mode%d..."},
    {"保存到模式%d...", "Saving to mode%d..."},
    {"请选择一个场景模式!", "Please select a scene!"},
    {"导入", "Import"},
    {"导出", "Export"},
    {"当前模式: %d", "Current mode: %d"},
    {"模式%d", "Mode%d"},
    {"修改名称", "Rename"},
    {"调用模式", "Call"},
    {"保存模式", "Save"},
    {"设备名称:", "Device Name:"},
    {"锁定:", "Lock:"},
    {"修改密码...", "Password..."},
    {"恢复出厂设置:", "Factory Reset:"},
    {"重置", "Reset"},
    {"UI版本:", "UI Version:"},
    {"固件版本:", "Firmware:"},
    {"设置", "Setting"},
    {"模式", "Mode"},
    {"网络", "Network"},
    {"语言", "Language"},
    {"系统", "System"},
    {"通道9/10", "CH9/10"},
    {"通道%d/%d", "CH%d/%d"},
    {"通道%d", "CH%d"},
    {"效果器%d", "FX%d"},
    {"主输出", "MAIN"},
    {"辅助输出5/6", "AUX5/6"},
    {"群组%d", "DCA%d"},
    {"巴特沃斯", "BUTTER\nWORTH"},
    {"贝塞尔", "BESSEL"},
    {"林克-瑞尔", "LINKWITZ\n-RILEY"},
    {"大厅混响", "REVERB HALL"},
    {"房间混响", "REVERB ROOM"},
    {"板式混响", "REVERB PLATE"},
    {"人声混响1", "REVERB VOCAL1"},
    {"人声混响2", "REVERB VOCAL2"},
    {"人声回声1", "VOCAL ECHO1"},
    {"人声回声2", "VOCAL ECHO2"},
    {"延时1", "DELAY1"},
    {"延时2", "DELAY2"},
    {"调制延迟", "MOD.DELAY"},
    {"门限混响", "REVERB GATE"},
    {"音高变化", "PITCH CHANGE"},
    {"合唱", "CHORUS"},
    {"移相", "PHASER"},
    {"镶边", "FLANGE"},
    {"颤音", "TREMOLO"},
    {"早期反射", "EARLY REF."},
    {"人声增强", "VOCAL DOUBLER"},
    {"交响乐", "SYMPHONIC"},
    {"失真", "DISTORTION"},
    {"节拍延时", "TAP DELAY"},
    {"混响预延时", "Rvb PreDly"},
    {"回声延时", "Echo Dly"},
    {"混响延时", "Rvb Dly"},
    {"斜率", "Slope"},
    {"频率", "Freq"},
    {"混响时间", "Rvb Durat."},
    {"回声次数", "Echo Repeat"},
    {"深度", "Depth"},
    {"混合比例", "Rvb Ratio"},
    {"正相", "0"},
    {"反相", "180"},
    {"未定义", "undef"},
    {"您的设备连接出现了问题.\n可能是浏览器使用了过期的缓存数据造成的."
     "\n你可以通过清除浏览器缓存然后重新连接设备来解决此问题.",
     "Your device is experiencing connection issues.\nThis may be due to outdated browser "
     "cache.\nYou can clear your browser cache and try reconnecting to resolve this problem."},
    {"修改密码成功!", "change password success!"},
    {"修改密码失败!", "change password fail!"},
    {"出厂设置已成功恢复! 设备将自动重新启动.",
     "Factory settings restored successfully!\nThe device will restart automatically."},
    // Scene file import and export messages.
    {"从场景%d导出...", "Exporting mode%d..."},
    {"导出成功!", "Export success!"},
    {"导出失败!", "Export fail!"},
    {"导出失败: %s", "Export fail: %s"},
    {"导入到场景%d...", "Importing to mode%d..."},
    {"导入成功!", "Import success!"},
    {"导入失败!", "Import fail!"},
    {"不正确的场景模式文件!", "Invalid scene file!"},
    {"不正确的设备码!", "Wrong device code!"},
    // Failures the surface reports on its own.
    {"复制失败！", "Copy failed!"},
    {"恢复出厂设置没有响应!", "No answer to the factory reset!"},
    // Import preview and parameter names.
    {"读取场景%d...", "Reading mode%d..."},
    {"导入预览", "Import preview"},
    {"文件: %s", "File: %s"},
    {"目标: 模式%d (%s)", "Target: mode%d (%s)"},
    {"%d 项参数将改变", "%d parameters will change"},
    {"1 项参数将改变", "1 parameter will change"},
    {"%d 项参数不在文件中, 保持当前值",
     "%d parameters are not in the file and keep their current values"},
    {"1 项参数不在文件中, 保持当前值",
     "1 parameter is not in the file and keeps its current value"},
    {"文件中有超出范围的参数值: %s %s = %u", "The file holds a value out of range: %s %s = %u"},
    {"文件与模式%d相同, 不会有任何改变.", "The file matches mode%d: nothing will change."},
    {"标题", "Title"},
    {"通道名称", "Strip names"},
    {"类型", "TYPE"},
    {"频率", "FREQ"},
    {"增益", "GAIN"},
    {"开关", "ON"},
    {"推子", "FADER"},
    {"增益补偿", "MAKEUP"},
    {"成员", "MEMBERS"},
    {"全局", "GLOBAL"},
    // The device list while a discovery pass runs.
    {"正在搜索…", "searching…"},
    {"保存失败!\n数据中心回答: %s", "Configuration not saved!\nThe data center answered: %s"},
    {"名称和密码太长, 无法发送!", "Name and password are too long to send!"},
    {"U盘目录已损坏, 只列出了一部分.",
     "The disk's folders are damaged: only part of them is listed."},
    // Confirmations before an action that replaces many values, and typed values refused.
    {"复位%1的均衡器?", "Reset the EQ of %1?"},
    {"高通、低通和全部%1个频段恢复为默认值 (0 dB).",
     "The high-pass, the low-pass and all %1 bands return to their defaults (0 dB)."},
    {"把%1的全部设置复制到%2?", "Copy every setting of %1 to %2?"},
    {"增益、静音、均衡、噪声门、限幅、发送、平衡和推子都会被替换, 名称保留.",
     "Their gain, mute, EQ, gate, compressor, sends, pan and fader are replaced; names stay."},
    {"静音、均衡、限幅、延时、相位和推子都会被替换, 名称保留.",
     "Their mute, EQ, limiter, delay, phase and fader are replaced; names stay."},
    {"把当前设置保存到模式%1 “%2”?", "Save the current settings into mode %1 \u201C%2\u201D?"},
    {"模式%d中原有的设置将被覆盖.", "What mode %d holds now is overwritten."},
    {"调音台的全部设置都将恢复为出厂值: 所有通道、输出、效果、16个模式和名称. 设备随后会重新启动.",
     "Every setting of the mixer returns to its factory value: all channels, outputs, effects, "
     "the 16 modes and the names. The device then restarts."},
    {"恢复出厂", "Factory Reset"},
    {"“%1”不是有效的%2", "\u201C%1\u201D is not a valid %2"},
    {"“%1”不是有效的%2：请输入%3到%4", "\u201C%1\u201D is not a valid %2: type %3 to %4"},
    // The lock dialog and the unlock screen.
    {"锁定界面", "Lock the Surface"},
    {"界面已锁定", "Surface Locked"},
    {"密码错误, 请重试.", "Wrong password. Please try again."},
    // The scene file chooser and the import preview. "取消|设置" is the cancel of the settings
    // pages' dialogs, in title case like their buttons (the strip pages' "取消" reads "CANCEL").
    {"导出场景文件", "Export scene file"},
    {"导入场景文件", "Import scene file"},
    {"保存文件", "Save"},
    {"打开文件", "Open"},
    {"取消|设置", "Cancel"},
    {"文件名:", "File name:"},
    {"读取中...", "Reading..."},
    {"无法读取此文件夹: %s", "This folder cannot be read: %s"},
    {"此文件夹中没有场景文件.", "No scene files in this folder."},
    {"只列出了前 %d 项.", "Only the first %d entries are listed."},
    {"请输入文件名.", "Enter a file name."},
    {"文件名不能包含 \"/\".", "A file name cannot contain \"/\"."},
    {"文件名太长.", "The file name is too long."},
    {"已有同名的文件夹.", "A folder of that name exists."},
    {"\"%s\" 已存在. 要替换它吗?", "\"%s\" already exists. Replace it?"},
    {"替换", "Replace"},
    {"请选择一个文件.", "Select a file."},
    {"参数不变, 只有名称或标题改变.", "No parameter will change, only names or the title."},
    // The recorder: how a take ended.
    {"录音已保存! 时长 %s", "Recording saved! Length %s"},
    {"录音中断: U盘已拔出!", "Recording stopped: the USB disk was removed!"},
    {"录音已停止!", "Recording stopped!"},
    // The web remote: the PINs of the monitor mixes on the system page.
    {"网页遥控PIN...", "Web PINs..."},
    {"网页遥控PIN", "Web remote PINs"},
    {"工程师", "Engineer"},
    {"已设置 (点击更改)", "Set (tap to change)"},
    {"未设置", "Not set"},
    {"关闭", "Close"},
    {"PIN为4到8位数字.", "A PIN is 4 to 8 digits."},
    {"此PIN已用于另一个混音, 或无法保存.", "This PIN is given to another mix, or cannot be saved."},
    {"网页遥控未开启 (-web PORT)", "The web remote is off (-web PORT)"},
    {"手机浏览器打开: %s", "Phones open: %s"},
    // The web remote's page, sent to each phone in the surface's language.
    {"监听混音", "Monitor mix"},
    {"我的混音", "My mix"},
    {"请输入PIN", "Enter your PIN"},
    {"PIN错误", "Wrong PIN"},
    {"PIN错误次数过多: 请等待30秒", "Too many wrong PINs: wait 30 s"},
    {"未连接到控制台", "No connection to the surface"},
    {"调音台离线", "The mixer is offline"},
    {"控制台已锁定", "The surface is locked"},
    {"在线", "online"},
    {"离线", "offline"},
    {"全部通道", "All strips"},
    {nullptr, nullptr},
};

// A row is needed only where the displayed text differs from the key, because tr returns the
// source on a miss: "静音" has no row and comes back unchanged. Without its row, "取消|设置" would be
// shown with the bar and the suffix. The table must also stay non-null: with a null pointer in its
// record, tr would borrow the English table and "静音" would read "MUTE" while Chinese is selected.
const lang_entry zh_entries[] = {
    {"主页", "主页"},
    // Keys that carry a context after '|' read as their Chinese text.
    {"取消|设置", "取消"},
    {nullptr, nullptr},
};

// Order matters: registering this list starts in English because the first record becomes current,
// and tr borrows the first record's table for any record whose own table is null. A new language
// goes before the null record, since lang_select stops there.
const lang_record builtin_list[] = {
    {"en", en_entries},
    {"zh-cn", zh_entries},
    {nullptr, nullptr},
};

// Start of the caller's array, so that array and its strings must outlive every lookup. Its first
// record doubles as the fallback language in tr.
const lang_record* registered = nullptr;
// Either null together with the list pointer or pointing into that list; lang_register,
// lang_select and lang_reset keep the pair consistent. tr relies on this when it reads the first
// registered record after testing only this pointer.
const lang_record* current = nullptr;

}  // namespace

// Handing out the list changes no state; lookups stay untranslated until it is passed to
// lang_register.
const lang_record* lang_builtin_list() {
    return builtin_list;
}

// Replaces an earlier list along with the selection made in it, so a language chosen before has to
// be selected again. A refused list leaves both pointers as they were.
int lang_register(const lang_record* list) {
    // The null test has to come first because the second test reads the first record. Insisting on
    // a name there also means the current record has one, so lang_current cannot return null.
    if (!list || !list[0].lang_name) return -1;
    registered = list;
    current = &list[0];
    return 0;
}

// Both pointers are cleared together: a current record left without its list would make tr read
// through a null list when that record has no table.
void lang_reset() {
    registered = nullptr;
    current = nullptr;
}

// Names are compared exactly, letter case included: "zh-cn" is found, "ZH-CN" gives -1. Strings
// already obtained from tr do not change with the selection, so visible texts have to be fetched
// again after a switch.
int lang_select(const char* name) {
    if (!registered || !name) return -1;
    // The record with the null name ends the walk and is never selected. If two records share a
    // name, the earlier one is taken.
    for (const lang_record* l = registered; l->lang_name; ++l) {
        if (std::strcmp(l->lang_name, name) == 0) {
            current = l;
            return 0;
        }
    }
    return -1;
}

const char* lang_current() {
    return current ? current->lang_name : "";
}

// A hit returns the pointer stored in the table and a miss returns the caller's own pointer, so a
// source built in a temporary buffer is good only as long as that buffer. Look up first and format
// afterwards: in English "分层%d" gives "LAYER%d" to fill in, while the finished text "分层4" has no
// entry and stays Chinese. Keys match byte for byte, punctuation included: "加载失败！" with its
// full-width mark is found, the same words with an ASCII "!" are not.
const char* tr(const char* source) {
    // Covers the time before registration and a null source, which is returned as null and so
    // never reaches strcmp.
    if (!current || !source) return source;
    const lang_entry* table = current->lang_entries;
    if (!table) {
        // The first language has no other table to borrow, so its null table means the source
        // texts are shown as they are. Any later language without a table continues below with the
        // first language's translations.
        if (current == &registered[0]) return source;
        table = registered[0].lang_entries;
        if (!table) return source;
    }
    // A linear scan in table order, so a miss compares against every row. Of two rows with the
    // same key, such as "关", the earlier one answers.
    for (const lang_entry* e = table; e->source_text; ++e) {
        // A matching row ends the search even when its translation is null; the source is returned
        // then, and later rows with that key are not tried.
        if (std::strcmp(e->source_text, source) == 0)
            return e->translated_text ? e->translated_text : source;
    }
    // A key missing from the table ends here without a second look in the first language:
    // borrowing applies to a whole absent table, not to single missing rows.
    return source;
}
