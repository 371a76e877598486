// The lobby's campaign list as pure data: which rows show, in what order, and the texts of a card.
import { THEMES, type Theme } from '../core/theme';

/** One membership as the lobby reads it, with its campaign embedded (absent when unreadable). */
export interface MembershipRow {
  role?: string;
  campaigns?: {
    id: string;
    name?: string;
    updated_at?: string | null;
    theme?: unknown;
    stheme?: unknown;
  } | null;
}

export type ListedCampaign = NonNullable<MembershipRow['campaigns']> & { role: string };

const MONTHS = ['janvier', 'février', 'mars', 'avril', 'mai', 'juin', 'juillet', 'août', 'septembre', 'octobre', 'novembre', 'décembre'];

/** "Bonjour, " from 5:00 to 17:59, "Bonsoir, " otherwise. */
export function greetingFor(hour: number): string {
  return hour >= 5 && hour <= 17 ? 'Bonjour, ' : 'Bonsoir, ';
}

/** Trimmed, lower case, each run of white space one blank: what the delete dialog compares. */
export function normalizeCampaignName(text: string): string {
  return text.trim().toLowerCase().replace(/\s+/g, ' ');
}

/** Rows that hold a campaign, newest `updated_at` first (compared as text, as stored). */
export function listedCampaigns(rows: readonly MembershipRow[]): ListedCampaign[] {
  return rows
    .filter((row) => row.campaigns && typeof row.campaigns.id === 'string')
    .map((row) => ({ ...row.campaigns!, role: row.role === 'gm' ? 'gm' : 'player' }))
    .sort((a, b) => {
      const ta = String(a.updated_at ?? '');
      const tb = String(b.updated_at ?? '');
      return ta < tb ? 1 : ta > tb ? -1 : 0;
    });
}

/** The published theme, else the one chosen at creation, else the first. */
export function cardTheme(campaign: Pick<ListedCampaign, 'theme' | 'stheme'>): Theme {
  return THEMES.find(([key]) => key === campaign.theme) ?? THEMES.find(([key]) => key === campaign.stheme) ?? THEMES[0];
}

/** "Ouverte le 3 mars à 21:05" in local time; empty when the date is missing or unreadable. */
export function openedOnText(updatedAt: string | null | undefined): string {
  if (!updatedAt) return '';
  const date = new Date(updatedAt);
  if (Number.isNaN(date.getTime())) return '';
  const two = (n: number) => String(n).padStart(2, '0');
  return `Ouverte le ${date.getDate()} ${MONTHS[date.getMonth()]} à ${two(date.getHours())}:${two(date.getMinutes())}`;
}
