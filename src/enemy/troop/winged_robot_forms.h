// The factory entries of the winged robots: the flyers (10, 21, 34), their loose chain saws (11,
// 22, 35) and the allied E08P (36).
#pragma once

class EnemyFormFactory;

void RegisterWingedRobotForms(EnemyFormFactory* factory);
