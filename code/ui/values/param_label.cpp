/*
 * Builds the texts that name a parameter and its value. param_label splits an id into block and
 * sub-number, asks the label function of that block and falls back to the id's number when none
 * answers. Those functions try fixed names first, then numbered ranges, then the shared limiter
 * and filter layouts, and give null where nothing matches. Composed names share one buffer with
 * the plain values of param_value_label, so a result must be used or copied before the next call.
 */
#include "values/param_label.h"

#include <cstdarg>
#include <cstdio>

#include "core/lang.h"
#include "model/strip_model.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"

namespace {

char label_buf[VALUE_TEXT_SIZE];

// GCC takes an attribute after the parameter list only on a declaration, hence this one ahead of
// the definition. It has the compiler check arguments against literal formats.
const char* put(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* put(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // A text longer than the buffer is cut, but still terminated.
    std::vsnprintf(label_buf, sizeof label_buf, fmt, ap);
    va_end(ap);
    return label_buf;
}

// Filters, EQ switch and bands share their layout on every strip from `hp` on.
const char* eq_label(int sub, int hp, int bands, int band_first) {
    if (sub == hp) return put("%s %s", tr("高通"), tr("类型"));
    if (sub == hp + 1) return put("%s %s", tr("高通"), tr("频率"));
    if (sub == hp + 2) return put("%s %s", tr("低通"), tr("类型"));
    if (sub == hp + 3) return put("%s %s", tr("低通"), tr("频率"));
    // Integer division rounds toward zero, so a sub just below band_first also gives b 0; the test
    // of sub >= band_first is what keeps it out.
    const int b = (sub - band_first) / 4;
    if (sub >= band_first && b < bands) {
        // Each band owns four consecutive words in this order: band_first + 6 gives b 1 and part
        // 2, the gain of EQ2.
        static const char* const parts[] = {"类型", "频率", "增益", "Q"};
        return put("EQ%d %s", b + 1, tr(parts[(sub - band_first) % 4]));
    }
    return nullptr;
}

// Covers five consecutive words from limiter_on; null for any other sub lets the caller go on to
// the filters.
const char* dynamics_label(int sub, int limiter_on) {
    switch (sub - limiter_on) {
        case 0:
            return tr("限幅");
        case 1:
            return put("%s %s", tr("限幅"), tr("比例"));
        case 2:
            return put("%s %s", tr("限幅"), tr("启动时间"));
        case 3:
            return put("%s %s", tr("限幅"), tr("释放时间"));
        case 4:
            return put("%s %s", tr("限幅"), tr("阈值"));
        default:
            return nullptr;
    }
}

const char* channel_label(int sub) {
    switch (sub) {
        case CH_PHANTOM:
            return "+48V";
        case CH_GATE_ON:
            return tr("噪声门");
        case CH_GATE_THRESHOLD:
            return put("%s %s", tr("噪声门"), tr("阈值"));
        case CH_GAIN:
            return tr("前置增益");
        case CH_POLARITY:
            return tr("相位");
        case CH_ON:
            return tr("开关");
        case CH_PAN:
            return tr("平衡");
        case CH_FADER:
            return tr("推子");
        case CH_SEND_MAIN_L:
            return tr("主输出(左)");
        case CH_SEND_MAIN_R:
            return tr("主输出(右)");
        case CH_SOLO_L:
            return put("%s L", tr("监听"));
        case CH_SOLO_R:
            return put("%s R", tr("监听"));
        case CH_MAKEUP:
            return put("%s %s", tr("限幅"), tr("增益补偿"));
        case CH_EQ_ON:
            return "EQ";
        default:
            break;
    }
    // The format itself is translated, so a translation must keep its single %d. Words count from
    // 0, labels from 1.
    if (sub >= CH_SEND_AUX && sub < CH_SEND_AUX + 8)
        return put(tr("辅助输出%d"), sub - CH_SEND_AUX + 1);
    if (sub == CH_SEND_FX || sub == CH_SEND_FX + 1)
        return put(tr("效果器%d"), sub - CH_SEND_FX + 1);
    if (const char* d = dynamics_label(sub, CH_LIMITER_ON)) return d;
    return eq_label(sub, CH_HP_SHAPE, 4, CH_BAND_TYPE);
}

const char* aux_label(int sub) {
    switch (sub) {
        case AUX_FADER:
            return tr("推子");
        case AUX_POLARITY:
            return tr("相位");
        case AUX_ON:
            return tr("开关");
        case AUX_SHIFT:
            return tr("移频");
        case AUX_DELAY:
            return tr("延时");
        case AUX_MAKEUP:
            return put("%s %s", tr("限幅"), tr("增益补偿"));
        case AUX_SOLO_L:
            return put("%s L", tr("监听"));
        case AUX_SOLO_R:
            return put("%s R", tr("监听"));
        case AUX_EQ_ON:
            return "EQ";
        default:
            break;
    }
    if (const char* d = dynamics_label(sub, AUX_LIMITER_ON)) return d;
    // Aux strips have seven bands where channels and effects have four; the layout is otherwise
    // the same.
    return eq_label(sub, AUX_HP_SHAPE, 7, AUX_BAND_TYPE);
}

// The type comes from the caller and is not read from the strip, so both parameters can be named
// under a type other than the one now set.
const char* effect_label(int sub, int type) {
    switch (sub) {
        case FX_FADER:
            return tr("推子");
        case FX_ON:
            return tr("开关");
        case FX_SEND_MAIN_L:
            return tr("主输出(左)");
        case FX_SEND_MAIN_R:
            return tr("主输出(右)");
        case FX_SOLO_L:
            return put("%s L", tr("监听"));
        case FX_SOLO_R:
            return put("%s R", tr("监听"));
        case FX_EQ_ON:
            return "EQ";
        case FX_TYPE:
            return tr("效果");
        case FX_PARAM1:
            return effect_param1_label(type);
        case FX_PARAM2:
            return effect_param2_label(type);
        default:
            break;
    }
    if (sub >= FX_SEND_AUX && sub < FX_SEND_AUX + 8)
        return put(tr("辅助输出%d"), sub - FX_SEND_AUX + 1);
    return eq_label(sub, FX_HP_SHAPE, 4, FX_BAND_TYPE);
}

const char* dca_label(int sub) {
    if (sub == DCA_ON) return tr("开关");
    if (sub == DCA_FADER) return tr("推子");
    // Five member words, numbered from 1: DCA_MEMBERS + 4 is member 5.
    if (sub >= DCA_MEMBERS && sub < DCA_MEMBERS + 5)
        return put("%s %d", tr("成员"), sub - DCA_MEMBERS + 1);
    return nullptr;
}

}  // namespace

const char* param_strip_label(int id) {
    const int block = param_block(id);
    // Ids outside the strips are settled first, so strip_long_name is asked only about real
    // blocks.
    if (block == BLOCK_NONE) return tr("全局");
    return strip_long_name(block, param_index(id));
}

const char* param_label(int id, int effect_type) {
    const char* l = nullptr;
    const int sub = param_sub(id);
    switch (param_block(id)) {
        case BLOCK_CHANNEL:
            l = channel_label(sub);
            break;
        case BLOCK_AUX:
            l = aux_label(sub);
            break;
        case BLOCK_EFFECT:
            l = effect_label(sub, effect_type);
            break;
        case BLOCK_DCA:
            l = dca_label(sub);
            break;
        default:
            // The mode is the only id outside the four strip blocks that has a name here; others
            // read as their number.
            if (id == PARAM_CURRENT_MODE) l = tr("模式");
            break;
    }
    // An empty translation counts as no name, too.
    return l && *l ? l : put("#%d", id);
}

const char* param_value_label(int id, uint16_t raw, int effect_type) {
    const int kind = param_kind(id);
    // Effect parameters come first because the raw word and kind don't tell their unit: as first
    // parameter, 30 reads "30ms" under type 1 and "150ms" under type 6.
    if (const int which = kind_behaviour_of(kind).effect_param)
        return effect_param_text(effect_type, which, raw);
    if (kind == KIND_PLAIN) return put("%u", raw);
    return value_text(kind, raw);
}
