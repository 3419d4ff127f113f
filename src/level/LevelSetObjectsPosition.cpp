#include "level/LevelSetObjectsPosition.h"

#include "platform/Element.h"

namespace sw {

void LevelSetObjectsPosition::OnFirstFrame() {
    rect = GetElement().GetRect();
    const float h = rect.height;
    // Each row keeps its x; only its height below the anchor depends on the screen.
    for (Element* e : {coinsPanel, networkStatistic})
        if (e) e->anchoredPosition.y = StatisticsY(h);
    for (Element* e : {answerPanel, answerGlowPanel})
        if (e) e->anchoredPosition.y = AnswerY(h);
}

} // namespace sw
