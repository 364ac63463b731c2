// The vehicle forms' entries in the enemy form factory.
#pragma once

class EnemyFormFactory;

// Registers the enemy cars, motorcycle, trucks and robot cars (types 43 to 48 and 50 to 55).
void RegisterVehicleForms(EnemyFormFactory* factory);
