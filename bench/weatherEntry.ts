// The weather overlay alone, bundled into a blank page, where `window.weatherBench` draws it.
import { drawWeather, resetWeather } from '../web/ambience/weather';

Object.assign(window, { weatherBench: { drawWeather, resetWeather } });
